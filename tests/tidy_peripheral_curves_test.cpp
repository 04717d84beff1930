// Tidying of peripheral curves: on triangulations grown by 2-3 moves (which
// carry the old curves along, long and tangled) every new curve must be
// homologous to the old one it replaces, consistent on every triangle and
// face, and absent at finite vertices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kernel.h"
#include "change_peripheral_curves.h"
#include "cusp_fixtures.h"
#include "holonomy.h"
#include "hyperbolic_structure.h"
#include "interface.h"
#include "intersection_numbers.h"
#include "lists.h"
#include "move_helpers.h"
#include "peripheral_curves.h"
#include "shape_pipeline.h"
#include "simplify_triangulation.h"
#include "test_support.h"
#include "tidy_peripheral_curves.h"
#include "triangulations.h"
#include "validator.h"
#include "tolerances.h"

namespace {

constexpr double two_pi = 6.283185307179586;

// The fixture with fresh curves, its first tetrahedron coned from a finite
// vertex when asked, and the curves changed by a basis change of determinant
// 1 (torus cusps only), before the growth.
struct TidyCase {
    const char *name;
    std::function<Triangulation *()> build;
    bool cone_first_tetrahedron;
    bool change_basis;
    int moves;
    unsigned seed;
    CuspTopology topology;
};

const TidyCase tidy_cases[] = {
    {"figure-eight", [] { return read_fixture("F1.tri"); }, false, false, 12, 3, torus_cusp},
    {"figure-eight, basis changed", [] { return read_fixture("F1.tri"); }, false, true, 12, 5, torus_cusp},
    {"figure-eight, many moves", [] { return read_fixture("F1.tri"); }, false, true, 40, 7, torus_cusp},
    {"figure-eight, finite vertex", [] { return read_fixture("F1.tri"); }, true, true, 20, 11, torus_cusp},
    {"sister, basis changed", [] { return read_fixture("two_regular_ideal.tri"); }, false, true, 20, 13, torus_cusp},
    {"Gieseking, finite vertex", new_gieseking, true, false, 20, 17, Klein_bottle_cusp},
};

Triangulation *grown(const TidyCase &c)
{
    Triangulation *manifold = c.build();
    peripheral_curves(manifold);
    if (c.cone_first_tetrahedron)
        one_to_four(tet_at(manifold, 0), &manifold->num_tetrahedra, -1);
    if (c.change_basis) {
        MatrixInt22 change[1] = {{{1, 2}, {1, 3}}};
        EXPECT_EQ(change_peripheral_curves(manifold, change), result_ok);
    }
    EXPECT_GT(grow_by_two_to_three(manifold, c.moves, c.seed), 0);
    return manifold;
}

Cusp *real_cusp(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        if (!cusp->is_finite)
            return cusp;
    return nullptr;
}

// The intersection numbers of the current curves with scratch set 1, the
// curves of set 0 taken as tidying takes the old ones.
void intersect_curves_with_set_1(Triangulation *manifold)
{
    copy_curves_to_scratch(manifold, 0, TRUE);
    compute_intersection_numbers(manifold);
}

struct Numbers {
    int n[2][2];
};

Numbers numbers_of(const Cusp *cusp)
{
    Numbers numbers;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            numbers.n[i][j] = cusp->intersection_number[i][j];
    return numbers;
}

void expect_same_numbers(const Numbers &a, const Numbers &b)
{
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_EQ(a.n[i][j], b.n[i][j]) << i << " " << j;
}

// Every count at a finite vertex, which must stay 0.
int counts_at_finite_vertices(Triangulation *manifold)
{
    int nonzero = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            if (tet->cusp[v]->is_finite)
                for (int c = 0; c < 2; c++)
                    for (int h = 0; h < 2; h++)
                        for (int f = 0; f < 4; f++)
                            nonzero += tet->curve[c][h][v][f] != 0;
    return nonzero;
}

}  // namespace

TEST(TidyPeripheralCurves, NewCurvesAreHomologousToTheOld)
{
    for (const TidyCase &c : tidy_cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = grown(c);
        Cusp *cusp = real_cusp(manifold);
        ASSERT_NE(cusp, nullptr);
        TriangulationBaseline baseline = take_baseline(manifold);
        ASSERT_EQ(invariant_faults(manifold, baseline), "");
        intersection_numbers_of_curves(manifold);
        Numbers old_with_old = numbers_of(cusp);
        EXPECT_EQ(old_with_old.n[L][M], 1);

        int allocations = malloc_calls();
        tidy_peripheral_curves(manifold);
        EXPECT_EQ(malloc_calls(), allocations);
        EXPECT_EQ(cusp->topology, c.topology);
        EXPECT_EQ(invariant_faults(manifold, baseline) + std::to_string(diagonal_counts(manifold)) +
                      std::to_string(counts_at_finite_vertices(manifold)),
                  "00");

        // Old and new curves meet the fresh curves of set 1 alike, and the
        // fresh curves are a basis: the classes agree.
        Numbers old_with_fresh = numbers_of(cusp);
        intersect_curves_with_set_1(manifold);
        expect_same_numbers(numbers_of(cusp), old_with_fresh);

        // The basis keeps its intersection form.
        intersection_numbers_of_curves(manifold);
        expect_same_numbers(numbers_of(cusp), old_with_old);
        free_triangulation(manifold);
    }
}

TEST(TidyPeripheralCurves, NewCurvesDependOnlyOnTheClasses)
{
    // Curves just traced are the fresh ones, so tidying changes no count;
    // and a second tidying, of curves already tidied, gives the first's.
    for (const TidyCase &c : tidy_cases) {
        SCOPED_TRACE(c.name);
        Triangulation *traced = grown(c);
        Triangulation *tidied = grown(c);
        peripheral_curves(traced);
        std::vector<int> fresh = curve_counts(traced);
        tidy_peripheral_curves(traced);
        EXPECT_EQ(curve_counts(traced), fresh);
        tidy_peripheral_curves(tidied);
        std::vector<int> once = curve_counts(tidied);
        tidy_peripheral_curves(tidied);
        EXPECT_EQ(curve_counts(tidied), once);
        free_triangulation(traced);
        free_triangulation(tidied);
    }
}

TEST(TidyPeripheralCurves, ABasisChangeShowsInTheNewCurves)
{
    // Old curves M + 2L and M + 3L (in the fresh basis of the untouched
    // fixture) come back as exactly those combinations of the fresh curves.
    Triangulation *manifold = read_fixture("F1.tri");
    peripheral_curves(manifold);
    std::vector<Tetrahedron *> tets = list_vector(all_tetrahedra(manifold));
    int fresh[2][2][2][4][4];
    for (size_t k = 0; k < tets.size(); k++)
        for (int c = 0; c < 2; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++)
                        fresh[k][c][h][v][f] = tets[k]->curve[c][h][v][f];
    MatrixInt22 change[1] = {{{1, 2}, {1, 3}}};
    ASSERT_EQ(change_peripheral_curves(manifold, change), result_ok);
    tidy_peripheral_curves(manifold);
    for (size_t k = 0; k < tets.size(); k++)
        for (int h = 0; h < 2; h++)
            for (int v = 0; v < 4; v++)
                for (int f = 0; f < 4; f++) {
                    EXPECT_EQ(tets[k]->curve[M][h][v][f], fresh[k][M][h][v][f] + 2 * fresh[k][L][h][v][f]);
                    EXPECT_EQ(tets[k]->curve[L][h][v][f], fresh[k][M][h][v][f] + 3 * fresh[k][L][h][v][f]);
                }
    free_triangulation(manifold);
}

TEST(TidyPeripheralCurves, HolonomiesAreKept)
{
    // At a filled structure the holonomies tell the classes apart (at the
    // complete one every curve's is 0). The 2-3 moves carry the shapes, so
    // the holonomies of the grown triangulation's curves are those of the
    // fixture's, and the tidied curves must have them too. Once the moves
    // have made negatively oriented tetrahedra, the carried arguments fix
    // the logarithm only up to a multiple of 2 pi i.
    for (const char *fixture : {"dedup/figure_eight.tri", "dedup/sister.tri", "whitehead.tri"})
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(fixture) + ", seed " + std::to_string(seed));
            Triangulation *manifold = solved_fixture(fixture);
            ASSERT_EQ(set_cusp_info(manifold, 0, FALSE, 5.0, 1.0), result_ok);
            ASSERT_EQ(do_Dehn_filling(manifold), solution_geometric);
            std::vector<Complex> before;
            for (Cusp *cusp : all_cusps(manifold))
                for (int c = M; c <= L; c++)
                    before.push_back(cusp->holonomy[ultimate][c]);
            EXPECT_GT(grow_by_two_to_three(manifold, 12, seed), 0);
            TriangulationBaseline baseline = take_baseline(manifold);
            intersection_numbers_of_curves(manifold);
            std::vector<Numbers> form;
            for (Cusp *cusp : all_cusps(manifold))
                form.push_back(numbers_of(cusp));

            tidy_peripheral_curves(manifold);
            compute_holonomies(manifold);
            EXPECT_EQ(invariant_faults(manifold, baseline), "");
            size_t k = 0, n = 0;
            for (Cusp *cusp : all_cusps(manifold)) {
                for (int c = M; c <= L; c++) {
                    EXPECT_NEAR(cusp->holonomy[ultimate][c].real, before[k].real, resolved_value_tolerance);
                    double turns = (cusp->holonomy[ultimate][c].imag - before[k].imag) / two_pi;
                    EXPECT_NEAR(turns, std::round(turns), resolved_value_tolerance);
                    k++;
                }
            }
            intersection_numbers_of_curves(manifold);
            for (Cusp *cusp : all_cusps(manifold))
                expect_same_numbers(numbers_of(cusp), form[n++]);
            free_triangulation(manifold);
        }
}

// A cusp whose link is a sphere with cone points has no basis to rebuild:
// tidying leaves its counts as they were (here loops round every edge end,
// consistent on every face).
TEST(TidyPeripheralCurves, OrbifoldCuspsKeepTheirCounts)
{
    Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
    for (Cusp *cusp : all_cusps(manifold))
        ASSERT_FALSE(cusp->is_finite);
    add_loops_round_every_edge(manifold);
    const std::vector<int> before = curve_counts(manifold);
    ASSERT_NE(std::count(before.begin(), before.end(), 0), static_cast<long>(before.size()));
    tidy_peripheral_curves(manifold);
    for (Cusp *cusp : all_cusps(manifold))
        EXPECT_EQ(cusp->topology, cusp_topology_unknown);
    EXPECT_EQ(curve_counts(manifold), before);
    free_triangulation(manifold);
}

// What ends every simplification: with curves, the tidying, which draws no
// random number; without, nothing at all (not even the cusps' topologies
// are found), so a program's triangulation and its draws are as they were.
TEST(TidyCarriedPeripheralCurves, DrawsNothingAndLeavesATriangulationWithoutCurvesAlone)
{
    Triangulation *with_curves = read_fixture("F1.tri");
    peripheral_curves(with_curves);
    grow_by_two_to_three(with_curves, 12, 3);
    EXPECT_EQ(count_rand_draws([with_curves] { tidy_carried_peripheral_curves(with_curves); }), 0);
    EXPECT_EQ(first_cusp(with_curves)->topology, torus_cusp);

    Triangulation *without_curves = read_fixture("F1.tri");
    grow_by_two_to_three(without_curves, 12, 3);
    const std::string gluings = gluing_fingerprint(without_curves);
    EXPECT_EQ(count_rand_draws([without_curves] { tidy_carried_peripheral_curves(without_curves); }), 0);
    EXPECT_EQ(first_cusp(without_curves)->topology, cusp_topology_unknown);
    const std::vector<int> counts = curve_counts(without_curves);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), static_cast<long>(counts.size()));
    EXPECT_EQ(gluing_fingerprint(without_curves), gluings);
    free_triangulation(without_curves);
    free_triangulation(with_curves);
}

// The same triangulation simplified with and without curves: the same draws
// and the same gluings, the curves only tidied.
TEST(TidyCarriedPeripheralCurves, SimplificationDrawsAndMovesAlikeWithAndWithoutCurves)
{
    Triangulation *manifolds[2];
    int draws[2];
    for (int with = 0; with < 2; with++) {
        manifolds[with] = read_fixture("whitehead.tri");
        if (with)
            peripheral_curves(manifolds[with]);
        grow_by_two_to_three(manifolds[with], 10, 7);
        Triangulation *manifold = manifolds[with];
        draws[with] = count_rand_draws([manifold] { basic_simplification(manifold); });
    }
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_EQ(gluing_fingerprint(manifolds[0]), gluing_fingerprint(manifolds[1]));
    for (Triangulation *manifold : manifolds)
        free_triangulation(manifold);
}
