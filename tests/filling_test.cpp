// Filling of cusps: the new triangulation is the Dehn filling of the given
// one, so its hyperbolic volume is the filled volume known independently
// (the figure-eight knot complement's fillings in its meridian and
// longitude, OCT2's fillings in its shortest bases), and a non-hyperbolic
// filling never comes out geometric. The given triangulation keeps its cusps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kernel.h"
#include "filling.h"
#include "chern_simons.h"
#include "dedup_forms.h"
#include "finite_vertices.h"
#include "hyperbolic_structure.h"
#include "triangulation_data.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "volume.h"
#include "cusp_fixtures.h"
#include "filling_support.h"
#include "lists.h"
#include "move_helpers.h"
#include "shape_pipeline.h"
#include "test_support.h"
#include "validator.h"
#include "tolerances.h"

namespace {

Triangulation *solved_oct2() { return solved_text(oct2_text); }

// OCT2 with its curves and orientation but never solved.
Triangulation *unsolved_oct2()
{
    Triangulation *manifold = read_triangulation_text(oct2_text);
    peripheral_curves(manifold);
    orient(manifold);
    fix_peripheral_orientations(manifold);
    return manifold;
}

// A closed filling solved: a copy of it has its finite vertices removed (one
// cusp, filled so that filling gives the closed manifold back), is solved
// by the road after a retriangulation, and filled. The tube is drilled along
// whichever edge the simplification left first, and the manifold so drilled
// need not be hyperbolic: only from a geometric complete structure is the
// filled one bound to be found.
struct ClosedSolve {
    SolutionType complete_type;
    SolutionType filled_type;
    double volume;
};

ClosedSolve solve_closed(Triangulation *closed)
{
    Triangulation *manifold;
    copy_triangulation(closed, &manifold);
    remove_finite_vertices(manifold);
    SolutionType complete_type = resolve_after_retriangulation(manifold);
    ClosedSolve result = {complete_type, do_Dehn_filling(manifold), volume(manifold, nullptr)};
    free_triangulation(manifold);
    return result;
}

// The figure-eight knot complement filled along (m, l), every cusp filled:
// a closed manifold, neither solved nor free of finite vertices.
TEST(FillCusps, EveryCuspOfTheFigureEightKnotComplementGivesTheKnownVolume)
{
    struct Case {
        double m, l, volume;  // compared within 1e-9
    };
    const Case cases[] = {
        {5, 1, 0.981368828892232}, {5, -1, 0.981368828892232}, {6, 1, 1.284485300468354},
        {6, -1, 1.284485300468354}, {1, 2, 1.398508884150807}, {1, -2, 1.398508884150807},
    };
    rand_skip(0);
    for (const Case &c : cases) {
        Triangulation *manifold = solved_fixture("F1.tri");
        set_filling(cusp_at(manifold, 0), c.m, c.l);
        Triangulation *closed = fill_cusps(manifold, nullptr, "closed", TRUE);
        EXPECT_STREQ(closed->name, "closed");
        EXPECT_EQ(closed->num_cusps, 0);
        EXPECT_EQ(count_finite_vertices(closed), count_the_cusps(closed));
        EXPECT_GT(count_finite_vertices(closed), 0);
        EXPECT_EQ(closed->solution_type[complete], solution_none);
        EXPECT_EQ(closed->solution_type[filled], solution_none);
        EXPECT_EQ(invariant_faults(closed, take_baseline(closed)), "");

        int from_geometric = 0;
        for (int attempt = 0; attempt < 4; attempt++) {
            ClosedSolve solve = solve_closed(closed);
            if (solve.complete_type != solution_geometric)
                continue;
            from_geometric++;
            EXPECT_TRUE(solve.filled_type == solution_geometric || solve.filled_type == solution_nongeometric)
                << c.m << " " << c.l << " type " << solve.filled_type;
            EXPECT_NEAR(solve.volume, c.volume, coarse_solve_tolerance) << c.m << " " << c.l;
        }
        EXPECT_GT(from_geometric, 0) << c.m << " " << c.l;
        free_triangulation(closed);
        free_triangulation(manifold);
    }
}

// The exceptional slopes of the figure-eight knot give closed manifolds that
// are not hyperbolic.
TEST(FillCusps, NonHyperbolicFillingsAreNeverGeometric)
{
    const double slopes[][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}, {2, 1}, {-2, 1}, {3, 1}, {-3, 1}, {4, 1}, {-4, 1}};
    rand_skip(0);
    for (const auto &slope : slopes) {
        Triangulation *manifold = solved_fixture("F1.tri");
        set_filling(cusp_at(manifold, 0), slope[0], slope[1]);
        Triangulation *closed = fill_cusps(manifold, nullptr, "closed", TRUE);
        for (int attempt = 0; attempt < 4; attempt++)
            EXPECT_NE(solve_closed(closed).filled_type, solution_geometric) << slope[0] << " " << slope[1];
        free_triangulation(closed);
        free_triangulation(manifold);
    }
}

// One cusp of OCT2 filled: a triangulation with the other cusp only, solved,
// whose complete volume is OCT2's filled volume. The given triangulation
// keeps its cusps, fillings and gluings.
TEST(FillCusps, OneCuspOfOct2GivesItsFilledVolume)
{
    // The homology as the closing of cusps finds it: Z + Z/|m + 2l| in
    // OCT2's shortest bases.
    struct Case {
        int cusp;
        double m, l, volume;  // compared within 1e-9
        const char *homology;
    };
    const Case cases[] = {
        {1, 5, 1, 2.989120282929485, "Z + Z/7"},
        {0, 5, -1, 2.989120282929485, "Z + Z/3"},
        {1, 7, 2, 3.356692845141418, "Z + Z/11"},
        {0, 7, -2, 3.356692845141418, "Z + Z/3"},
    };
    for (const Case &c : cases) {
        const int blocks_before = malloc_calls();
        Triangulation *manifold = solved_oct2();
        Cusp *cusp = cusp_at(manifold, c.cusp);
        set_filling(cusp, c.m, c.l);
        ASSERT_EQ(do_Dehn_filling(manifold), solution_geometric);
        const double filled_volume = volume(manifold, nullptr);
        EXPECT_NEAR(filled_volume, c.volume, coarse_solve_tolerance);
        const std::string gluings = gluing_fingerprint(manifold);
        std::vector<Boolean> fill_cusp = {FALSE, FALSE};
        fill_cusp[cusp->index] = TRUE;

        Triangulation *filled_manifold = fill_cusps(manifold, fill_cusp.data(), "filled", FALSE);
        EXPECT_STREQ(filled_manifold->name, "filled");
        EXPECT_EQ(invariant_faults(filled_manifold, take_baseline(filled_manifold)), "");
        EXPECT_EQ(count_the_cusps(filled_manifold), 1);
        EXPECT_EQ(count_finite_vertices(filled_manifold), 0);
        EXPECT_EQ(filled_manifold->num_cusps, 1);
        EXPECT_EQ(filled_manifold->num_or_cusps, 1);
        EXPECT_EQ(cusp_at(filled_manifold, 0)->index, 0);
        EXPECT_TRUE(cusp_at(filled_manifold, 0)->is_complete);
        EXPECT_EQ(filled_manifold->solution_type[complete], solution_geometric);
        EXPECT_NEAR(volume(filled_manifold, nullptr), c.volume, coarse_solve_tolerance);
        EXPECT_NEAR(volume(filled_manifold, nullptr), filled_volume, coarse_solve_tolerance);
        EXPECT_EQ(first_homology(filled_manifold), c.homology);

        // The given triangulation is as it was; its cusps name no record of
        // the new one.
        EXPECT_EQ(gluing_fingerprint(manifold), gluings);
        EXPECT_EQ(manifold->num_cusps, 2);
        EXPECT_EQ(cusp->m, c.m);
        EXPECT_EQ(cusp->l, c.l);
        for (Cusp *given : all_cusps(manifold))
            EXPECT_EQ(given->matching_cusp, nullptr);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            EXPECT_EQ(tet->extra, nullptr);

        free_triangulation(filled_manifold);
        free_triangulation(manifold);
        EXPECT_EQ(malloc_calls(), blocks_before);
    }
}

// Both fillable, fill_reasonable_cusps leaves cusp 0 open and fills cusp 1;
// the open cusp keeps its coefficients, so the filled structure is OCT2
// filled at both.
TEST(FillReasonableCusps, LeavesCuspZeroOpenWhenEveryCuspIsFillable)
{
    const int blocks_before = malloc_calls();
    Triangulation *manifold = solved_oct2();
    set_filling(cusp_at(manifold, 0), 5, 1);
    set_filling(cusp_at(manifold, 1), 7, 2);
    ASSERT_TRUE(cusp_is_fillable(manifold, 0));
    ASSERT_TRUE(cusp_is_fillable(manifold, 1));
    do_Dehn_filling(manifold);
    const double both_filled = volume(manifold, nullptr);

    Triangulation *filled_manifold = fill_reasonable_cusps(manifold);
    EXPECT_EQ(filled_manifold->name, nullptr);
    ASSERT_EQ(count_the_cusps(filled_manifold), 1);
    Cusp *open_cusp = cusp_at(filled_manifold, 0);
    EXPECT_EQ(open_cusp->m, 5);
    EXPECT_EQ(open_cusp->l, 1);
    EXPECT_EQ(filled_manifold->solution_type[complete], solution_geometric);
    EXPECT_EQ(filled_manifold->solution_type[filled], solution_geometric);
    EXPECT_NEAR(volume(filled_manifold, nullptr), both_filled, coarse_solve_tolerance);
    EXPECT_EQ(first_homology(filled_manifold), "Z + Z/11");

    free_triangulation(filled_manifold);
    free_triangulation(manifold);
    EXPECT_EQ(malloc_calls(), blocks_before);
}

// No fillable cusp: a copy, named like the given triangulation.
TEST(FillReasonableCusps, NoFillableCuspGivesACopy)
{
    Triangulation *manifold = solved_oct2();
    Triangulation *copy = fill_reasonable_cusps(manifold);
    EXPECT_EQ(gluing_fingerprint(copy), gluing_fingerprint(manifold));
    EXPECT_EQ(copy->num_cusps, 2);
    free_triangulation(copy);
    free_triangulation(manifold);
}

// An array without a TRUE entry gives a copy with the given name, not the
// new one. Only an entry of exactly TRUE asks for a filling, as close_cusps
// fills no other: an entry of 2 does not, so the only cusp, fillable, is
// not counted as filled (which would end the process: no cusp left open).
TEST(FillCusps, NoCuspToFillGivesACopyWithTheGivenName)
{
    for (Boolean entry : {FALSE, static_cast<Boolean>(2)}) {
        SCOPED_TRACE(static_cast<int>(entry));
        Triangulation *manifold = solved_fixture("F1.tri");
        const char given_name[] = "figure eight";
        manifold->name = my_new<char>(sizeof given_name);
        for (size_t k = 0; k < sizeof given_name; k++)
            manifold->name[k] = given_name[k];
        set_filling(cusp_at(manifold, 0), 5, 1);
        const Boolean fill_cusp[1] = {entry};
        Triangulation *copy = fill_cusps(manifold, fill_cusp, "unused", FALSE);
        EXPECT_STREQ(copy->name, "figure eight");
        EXPECT_EQ(gluing_fingerprint(copy), gluing_fingerprint(manifold));
        EXPECT_EQ(copy->num_cusps, 1);
        free_triangulation(copy);
        free_triangulation(manifold);
    }
}

// A triangulation never solved gives one without shapes.
TEST(FillCusps, UnsolvedGivesUnsolved)
{
    Triangulation *manifold = unsolved_oct2();
    set_filling(cusp_at(manifold, 1), 5, 1);
    const Boolean fill_cusp[2] = {FALSE, TRUE};
    Triangulation *filled_manifold = fill_cusps(manifold, fill_cusp, "filled", FALSE);
    EXPECT_EQ(filled_manifold->solution_type[complete], solution_none);
    EXPECT_EQ(filled_manifold->solution_type[filled], solution_none);
    for (Tetrahedron *tet : all_tetrahedra(filled_manifold))
        EXPECT_EQ(tet->shape[complete], nullptr);
    EXPECT_EQ(count_the_cusps(filled_manifold), 1);
    free_triangulation(filled_manifold);
    free_triangulation(manifold);
}

// A known Chern-Simons value is carried over as it is; its fudge is computed
// anew for the new triangulation.
TEST(FillCusps, CarriesAKnownChernSimonsValue)
{
    Triangulation *manifold = solved_oct2();
    set_filling(cusp_at(manifold, 1), 5, 1);
    do_Dehn_filling(manifold);
    set_CS_value(manifold, 0.125);
    const Boolean fill_cusp[2] = {FALSE, TRUE};
    Triangulation *filled_manifold = fill_cusps(manifold, fill_cusp, "filled", FALSE);
    EXPECT_TRUE(filled_manifold->CS_value_is_known);
    EXPECT_EQ(filled_manifold->CS_value[ultimate], 0.125);
    EXPECT_EQ(filled_manifold->CS_value[penultimate], 0.125);
    EXPECT_TRUE(filled_manifold->CS_fudge_is_known);
    free_triangulation(filled_manifold);

    // Unknown stays unknown.
    manifold->CS_value_is_known = FALSE;
    filled_manifold = fill_cusps(manifold, fill_cusp, "filled", FALSE);
    EXPECT_FALSE(filled_manifold->CS_value_is_known);
    free_triangulation(filled_manifold);
    free_triangulation(manifold);
}

// dedup's forms of what the filling calls (the copy, the orientation, the
// simplification) build the same triangulation from the same rand state.
TEST(FillCusps, BothFormsBuildTheSameGluings)
{
    auto filled_gluings = [] {
        rand_skip(0);
        Triangulation *manifold = unsolved_oct2();
        set_filling(cusp_at(manifold, 1), 5, 1);
        const Boolean fill_cusp[2] = {FALSE, TRUE};
        Triangulation *filled_manifold = fill_cusps(manifold, fill_cusp, "filled", FALSE);
        std::string gluings = gluing_fingerprint(filled_manifold);
        free_triangulation(filled_manifold);
        free_triangulation(manifold);
        return gluings;
    };
    const std::string shared = filled_gluings();
    std::string dedup;
    {
        FormsScope scope(&dedup_forms);
        dedup = filled_gluings();
    }
    EXPECT_EQ(dedup, shared);
}

TEST(CuspIsFillable, CompleteAndNonCoprimeCuspsAreNot)
{
    Triangulation *manifold = solved_oct2();
    Cusp *cusp = cusp_at(manifold, 0);
    EXPECT_FALSE(cusp_is_fillable(manifold, 0));
    set_filling(cusp, 2, 4);
    EXPECT_FALSE(cusp_is_fillable(manifold, 0));
    set_filling(cusp, 2.5, 1);
    EXPECT_FALSE(cusp_is_fillable(manifold, 0));
    set_filling(cusp, 1, 0);
    EXPECT_TRUE(cusp_is_fillable(manifold, 0));
    EXPECT_FALSE(is_closed_manifold(manifold));
    set_filling(cusp_at(manifold, 1), 3, 2);
    EXPECT_TRUE(is_closed_manifold(manifold));
    set_filling(cusp_at(manifold, 1), 3, 3);
    EXPECT_FALSE(is_closed_manifold(manifold));
    free_triangulation(manifold);
}

TEST(FillCusps, FatalErrors)
{
    // OCT2 solved, each cusp filled unless its coefficients are (0, 0), and
    // the cusps chosen by the array filled.
    auto fill_oct2 = [](std::pair<double, double> filling0, std::pair<double, double> filling1, Boolean fill0,
                        Boolean fill1) {
        Triangulation *manifold = solved_oct2();
        const std::pair<double, double> fillings[2] = {filling0, filling1};
        for (int k = 0; k < 2; k++)
            if (fillings[k].first != 0 || fillings[k].second != 0)
                set_filling(cusp_at(manifold, k), fillings[k].first, fillings[k].second);
        const Boolean fill_cusp[2] = {fill0, fill1};
        fill_cusps(manifold, fill_cusp, "filled", FALSE);
    };
    auto oct2_with_a_finite_vertex = [] {
        Triangulation *manifold = unsolved_oct2();
        one_to_four(manifold->tet_list_begin.next, &manifold->num_tetrahedra, -1);
        return manifold;
    };
    expect_fatal_errors({
        {"every entry of the array TRUE", [=] { fill_oct2({5, 1}, {5, 1}, TRUE, TRUE); }, "fill_cusps", "filling"},
        {"a complete cusp marked", [=] { fill_oct2({0, 0}, {0, 0}, FALSE, TRUE); }, "check_fill_cusp_array",
         "filling"},
        {"coefficients (2, 4)", [=] { fill_oct2({0, 0}, {2, 4}, FALSE, TRUE); }, "check_fill_cusp_array",
         "filling"},
        {"every cusp filled, one not fillable",
         [] {
             Triangulation *manifold = solved_oct2();
             set_filling(cusp_at(manifold, 0), 5, 1);
             fill_cusps(manifold, nullptr, "filled", TRUE);
         },
         "check_fill_cusp_array", "filling"},
        // A finite vertex's negative index lies outside the array.
        {"a finite vertex",
         [=] {
             const Boolean fill_cusp[2] = {FALSE, FALSE};
             fill_cusps(oct2_with_a_finite_vertex(), fill_cusp, "filled", FALSE);
         },
         "fill_cusps", "filling"},
        {"a finite vertex, reasonable cusps", [=] { fill_reasonable_cusps(oct2_with_a_finite_vertex()); },
         "fill_reasonable_cusps", "filling"},
        {"a cusp of unknown topology",
         [] {
             Triangulation *manifold = solved_oct2();
             set_filling(cusp_at(manifold, 1), 5, 1);
             cusp_at(manifold, 1)->topology = cusp_topology_unknown;
             const Boolean fill_cusp[2] = {FALSE, TRUE};
             fill_cusps(manifold, fill_cusp, "filled", FALSE);
         },
         "close_cusps", "close_cusps"},
        {"an unknown index", [] { cusp_is_fillable(solved_oct2(), 2); }, "find_cusp", "find_cusp"},
    });
}

}  // namespace

namespace {

// The figure-eight knot complement filled at (m, 1), every cusp filled, as
// an exchange record: nine tetrahedra and no cusps given.
TriangulationData *closed_figure_eight_record(double m)
{
    Triangulation *manifold = solved_fixture("F1.tri");
    set_filling(cusp_at(manifold, 0), m, 1);
    Triangulation *closed = fill_cusps(manifold, nullptr, "closed", TRUE);
    TriangulationData *data;
    triangulation_to_data(closed, &data);
    free_triangulation(closed);
    free_triangulation(manifold);
    return data;
}

}  // namespace

// The import drills the closed manifold open and fills the new cusp along the
// curve round the tube's mouth; the simplification after it must leave that
// meridian unlooped and no edge of order 1 or 2, and the filled solve must
// not start from a degenerate complete structure, whatever the random moves
// were. The figure-eight knot is amphichiral, so its (5, 1) and (-5, 1)
// fillings are mirror images of one volume. The states: the first sixteen,
// states that once left the tube's edge of order 1, a degenerate complete
// structure or an edge of order 2, and a stride.
TEST(FillCusps, AClosedFillingImportedGivesItsVolumeAcrossRandStates)
{
    std::vector<unsigned> states;
    for (unsigned state = 0; state < 16; state++)
        states.push_back(state);
    for (unsigned state : {25u, 26u, 110u, 145u, 193u, 243u, 310u, 311u, 487u, 519u, 532u, 551u, 623u, 681u, 695u, 749u, 824u, 909u})
        states.push_back(state);
    for (unsigned state = 16; state < 1000; state += 41)
        states.push_back(state);
    for (double m : {5.0, -5.0}) {
        TriangulationData *data = closed_figure_eight_record(m);
        EXPECT_EQ(data->num_tetrahedra, 9);
        EXPECT_EQ(data->num_or_cusps + data->num_nonor_cusps, 0);
        for (unsigned state : states) {
            SCOPED_TRACE("m " + std::to_string(m) + ", srand " + std::to_string(state));
            std::srand(state);
            Triangulation *manifold;
            data_to_triangulation(data, &manifold);
            ASSERT_NE(manifold, nullptr);
            EXPECT_EQ(manifold->num_cusps, 1);
            for (EdgeClass *edge : all_edge_classes(manifold))
                EXPECT_GT(edge->order, 2);
            // The drilled tube's core is an edge of the triangulation, not the
            // filled manifold's shortest geodesic, so the filled structure may
            // keep a negatively oriented tetrahedron; its volume is still the
            // closed manifold's.
            const SolutionType type = manifold->solution_type[filled];
            EXPECT_TRUE(type == solution_geometric || type == solution_nongeometric) << type;
            EXPECT_NEAR(volume(manifold, nullptr), 0.981368828892232, coarse_solve_tolerance);
            free_triangulation(manifold);
        }
        free_triangulation_data(data);
    }
}
