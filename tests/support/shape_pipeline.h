// The roads of a triangulation to its shape-parameter structure: the
// kernel's own import of its gluings and cusps, or fresh curves and a solve
// with the orientation left unknown; and the road after a retriangulation.

#ifndef SHAPE_PIPELINE_H
#define SHAPE_PIPELINE_H

#include <string>

#include "kernel.h"

// The triangulation as data_to_triangulation builds it from an exchange
// record of its gluings and cusps, with no curves given and its orientation
// unknown: fresh curves, finite vertices removed, oriented with right-handed
// bases where it can be, its structures solved and, when the complete one is
// geometric or nongeometric, its shortest bases. The record is exported
// from manifold, which is freed.
Triangulation *as_imported(Triangulation *manifold);
// Fresh curves and the complete structure, the orientation left unknown, so
// that the solver takes its real form.
SolutionType solve_in_real_form(Triangulation *manifold);
// readTriangulation of tests/data/<file_name> (or text), then as_imported, or
// with orient_it FALSE solve_in_real_form.
Triangulation *solved_fixture(const std::string &file_name, Boolean orient_it = TRUE);
Triangulation *solved_text(const std::string &text, Boolean orient_it = TRUE);

// The road after a retriangulation, whose moves carry the curves (and
// whose simplification tidies them): orients the tetrahedra (which brings
// every curve onto the right-handed sheet), makes the bases right-handed
// when oriented, and solves the complete structure again. Nothing else is
// needed for the true complete structure.
SolutionType resolve_after_retriangulation(Triangulation *manifold);

// A fixture with its curves, grown by up to `moves` 2-3 moves (the test
// support's own generator, seeded), then solved again as above.
Triangulation *grown_fixture(const std::string &file_name, int moves, unsigned seed);

// The first cusp of the list, and the one tetrahedron or cusp of a fixture
// (for the one-cusp fixtures).
Cusp *first_cusp(Triangulation *manifold);

// The figure-eight knot complement's sister with two cusps: H1 = Z^2,
// edge valences 8, 4, 8, 4. Its regular start is not its solution.
extern const char *const oct2_text;

#endif
