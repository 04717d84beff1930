/*
 * Builds a one-tetrahedron test manifold and reads homology, turning numbers and curve counts off
 * triangulations, mostly by walking each tetrahedron's curve array. Homology is handed on to the
 * gluing presentation in homology.cpp. The fatal-error check is separate: it runs bodies in child
 * processes and compares what they write with the expected line.
 */
#include "cusp_fixtures.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "cusps.h"
#include "edge_classes.h"
#include "hand_built.h"
#include "homology.h"
#include "lists.h"
#include "intersection_numbers.h"
#include "my_identify_solution_type.h"
#include "test_support.h"
#include "triangulations.h"

Triangulation *new_gieseking()
{
    // String f glues face f, so both directions of a pair are listed: 1203 takes face 0 to face 1,
    // and its inverse 2013 takes face 1 back to face 0. Changing one string means changing its
    // inverse too.
    const char *images[4] = {"1203", "2013", "0231", "0312"};
    Triangulation *manifold = new_unglued_triangulation(1);
    Tetrahedron *tet = tet_at(manifold, 0);
    for (int f = 0; f < 4; f++) {
        tet->neighbor[f] = tet;
        tet->gluing[f] = permutation_of(images[f]);
    }
    create_edge_classes(manifold);
    orient_edge_classes(manifold);
    create_cusps(manifold);
    count_cusps(manifold);
    identify_cusps(manifold);
    return manifold;
}

std::string first_homology(Triangulation *manifold)
{
    // The failure is not fatal: the text is still computed, with that face's generator set to 0.
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++)
            if (tet->neighbor[f] == tet && evaluate_permutation(tet->gluing[f], f) == f)
                ADD_FAILURE() << "a face glued to itself";
    return first_homology_of_gluings(manifold);
}

int regular_turning(Triangulation *manifold, Cusp *cusp, PeripheralCurve c)
{
    int turning = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++) {
            if (tet->cusp[v] != cusp)
                continue;
            for (int side = 0; side < 4; side++) {
                if (side == v)
                    continue;
                // Going from each side to the next in cyclic order visits each corner of the
                // triangle once.
                int next_side = remaining_face[v][side];
                for (int h = 0; h < 2; h++) {
                    int a = tet->curve[c][h][v][side], b = tet->curve[c][h][v][next_side];
                    int flow = 0;
                    // Strands turn round the corner only if they enter by one side and leave by
                    // the other, so equal signs give 0. For example, a = 2, b = -1 gives 1, and a
                    // = -1, b = 3 gives -1.
                    if ((a >= 0) != (b >= 0))
                        flow = a >= 0 ? std::min(a, -b) : -std::min(-a, b);
                    turning += h == right_handed ? flow : -flow;
                }
            }
        }
    return turning;
}

void intersection_numbers_of_curves(Triangulation *manifold)
{
    // Both scratch sets are overwritten, and must be filled before the intersection numbers are
    // computed.
    copy_curves_to_scratch(manifold, 0, FALSE);
    copy_curves_to_scratch(manifold, 1, FALSE);
    compute_intersection_numbers(manifold);
}

std::vector<int> curve_counts(Triangulation *manifold)
{
    std::vector<int> counts;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        // The 2 x 2 x 4 x 4 counts are read as 64 consecutive integers with f running fastest, so
        // curve[1][0][2][3] lands at 32 + 0 + 8 + 3 = 43.
        const int *first = &tet->curve[0][0][0][0];
        counts.insert(counts.end(), first, first + 64);
    }
    return counts;
}

int nonzero_counts(Triangulation *manifold, const std::function<bool(int c, int h, int v, int f)> &which)
{
    int n = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int c = 0; c < 2; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++)
                        n += which(c, h, v, f) && tet->curve[c][h][v][f] != 0;
    return n;
}

int diagonal_counts(Triangulation *manifold)
{
    return nonzero_counts(manifold, [](int, int, int v, int f) { return v == f; });
}

int left_handed_counts(Triangulation *manifold)
{
    return nonzero_counts(manifold, [](int, int h, int, int) { return h == left_handed; });
}

std::string fatal_line(const char *function, const char *file)
{
    return std::string("A fatal error has occurred in the function ") + function + "() in the file " + file + ".\n";
}

void expect_fatal_errors(const std::vector<FatalCase> &cases)
{
    for (const FatalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A body that returns normally writes no fatal line, so it fails the comparison below.
        ChildResult child = run_in_child(c.body);
        EXPECT_EQ(child.exit_status, 1);
        EXPECT_EQ(child.err, fatal_line(c.function, c.file));
    }
}
