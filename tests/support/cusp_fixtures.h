// Fixtures and measurements for the tests of peripheral curves, bases and
// orientation: the Gieseking manifold built as records, the first homology of
// a triangulation from its gluings, the turning of a curve at the regular
// complete structure, and snapshots of curve counts.

#ifndef CUSP_FIXTURES_H
#define CUSP_FIXTURES_H

#include <functional>
#include <string>
#include <vector>

#include "kernel.h"

// The Gieseking manifold: one tetrahedron, every face glued to another by an
// even permutation (images of 0123 for faces 0..3: 1203 2013 0231 0312), so
// no text file can describe it. One edge class of valence 6, one cusp.
Triangulation *new_gieseking();

// H1 of the manifold from the face pairings and the edge relations, as
// first_homology_of_gluings writes it ("0", "Z", "Z/5", "Z + Z/5" and the
// like); a face glued to itself, which no manifold has, fails the test.
std::string first_homology(Triangulation *manifold);

// The sum over the corners of the cusp's triangles of the strands of curve c
// turning round them, right-handed sheet minus left-handed: the logarithmic
// holonomy of c divided by i pi/3 when every tetrahedron is regular ideal.
// At the complete structure it is 0 for every closed peripheral curve.
int regular_turning(Triangulation *manifold, Cusp *cusp, PeripheralCurve c);

// Both scratch sets copied from the curves (sheets kept apart), and every
// cusp's intersection numbers recomputed from them.
void intersection_numbers_of_curves(Triangulation *manifold);

// Every curve count of every tetrahedron, in list order.
std::vector<int> curve_counts(Triangulation *manifold);

// How many counts with f = v, and on the left-handed sheet, are not 0.
int diagonal_counts(Triangulation *manifold);
int left_handed_counts(Triangulation *manifold);

// The line uFatalError writes.
std::string fatal_line(const char *function, const char *file);

// A body that must end the process through uFatalError(function, file).
struct FatalCase {
    const char *name;
    std::function<void()> body;
    const char *function;
    const char *file;
};

// Runs each body in a child and checks its status and its one line.
void expect_fatal_errors(const std::vector<FatalCase> &cases);

#endif
