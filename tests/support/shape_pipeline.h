// The road of a triangulation to its shape-parameter structure, as the
// import of an exchange record takes it: peripheral curves, orientation
// with right-handed peripheral bases, the complete structure, and the
// shortest bases when it is geometric or nongeometric.

#ifndef SHAPE_PIPELINE_H
#define SHAPE_PIPELINE_H

#include <string>

#include "kernel.h"

// Each step after the curves; with orient_it FALSE the orientation stays
// unknown, so that the solver takes its real form.
SolutionType solve_like_an_import(Triangulation *manifold, Boolean orient_it = TRUE);
// readTriangulation of tests/data/<file_name> (or text), then the above.
Triangulation *solved_fixture(const std::string &file_name, Boolean orient_it = TRUE);
Triangulation *solved_text(const std::string &text, Boolean orient_it = TRUE);

// After a retriangulation, whose moves carry the curves: orients the new
// tetrahedra (which brings every curve onto the right-handed sheet), makes
// the bases right-handed and solves the complete structure again.
SolutionType resolve_after_retriangulation(Triangulation *manifold);
// Random retriangulations, each solved again, until one is geometric or
// max_tries have been made. From the regular start Newton's method can also
// end on the mirror image's solution, whose tetrahedra are all negatively
// oriented.
SolutionType randomize_until_geometric(Triangulation *manifold, int max_tries = 20);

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
