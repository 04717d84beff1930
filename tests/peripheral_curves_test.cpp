// Peripheral curves and their intersection numbers on manifolds whose cusps
// are known: the figure-eight knot complement and its sister (one torus
// cusp; H1 = Z and Z + Z/5) and the Gieseking manifold (one Klein bottle
// cusp, H1 = Z). Their tetrahedra are regular ideal, so at the complete
// structure every closed peripheral curve has holonomy 0.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "dedup_forms.h"
#include "kernel.h"
#include "move_helpers.h"
#include "lists.h"
#include "intersection_numbers.h"
#include "peripheral_curves.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "test_support.h"
#include "validator.h"

namespace {

Triangulation *read_example(const std::string &name) { return read_triangulation_text(file_contents(example_path(name))); }

Triangulation *randomized_figure_eight()
{
    Triangulation *manifold = read_fixture("F1.tri");
    srand(11);
    randomize_triangulation(manifold);
    randomize_triangulation(manifold);
    return manifold;
}

struct CurveCase {
    const char *name;
    std::function<Triangulation *()> build;
    const char *homology;
    CuspTopology topology;
    bool regular;  // every tetrahedron regular ideal at the complete structure
};

const CurveCase curve_cases[] = {
    {"figure-eight", [] { return read_fixture("F1.tri"); }, "Z", torus_cusp, true},
    {"figure-eight example", [] { return read_example("dedup/figure_eight.tri"); }, "Z", torus_cusp, true},
    {"figure-eight relabelled", [] { return read_example("dedup/figure_eight_relabelled.tri"); }, "Z", torus_cusp,
     true},
    {"sister", [] { return read_fixture("two_regular_ideal.tri"); }, "Z + Z/5", torus_cusp, true},
    {"sister example", [] { return read_example("dedup/sister.tri"); }, "Z + Z/5", torus_cusp, true},
    {"figure-eight randomized", randomized_figure_eight, "Z", torus_cusp, false},
    {"Gieseking", new_gieseking, "Z", Klein_bottle_cusp, true},
};

}  // namespace

TEST(PeripheralCurves, KnownCusps)
{
    for (const CurveCase &c : curve_cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = c.build();
        ASSERT_NE(manifold, nullptr);
        EXPECT_EQ(first_homology(manifold), c.homology);
        ASSERT_EQ(list_count(all_cusps(manifold)), 1);
        Cusp *cusp = cusp_at(manifold, 0);
        TriangulationBaseline baseline = take_baseline(manifold);

        int allocations = malloc_calls();
        peripheral_curves(manifold);
        EXPECT_EQ(malloc_calls(), allocations);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            EXPECT_EQ(tet->extra, nullptr);

        EXPECT_EQ(cusp->topology, c.topology);
        EXPECT_EQ(invariant_faults(manifold, baseline), "");
        EXPECT_EQ(diagonal_counts(manifold), 0);
        if (c.topology == torus_cusp)
            EXPECT_EQ(left_handed_counts(manifold), 0) << "all gluings odd: one sheet only";
        else
            EXPECT_GT(left_handed_counts(manifold), 0) << "a Klein bottle needs both sheets";
        if (c.regular) {
            EXPECT_EQ(regular_turning(manifold, cusp, M), 0);
            EXPECT_EQ(regular_turning(manifold, cusp, L), 0);
        }

        // The meridian adjustment ran (orientability unknown), so the
        // longitude meets the meridian with +1.
        EXPECT_EQ(cusp->intersection_number[L][M], 1);
        intersection_numbers_of_curves(manifold);
        EXPECT_EQ(cusp->intersection_number[M][M], 0);
        EXPECT_EQ(cusp->intersection_number[L][L], 0);
        EXPECT_EQ(cusp->intersection_number[L][M], 1);
        EXPECT_EQ(cusp->intersection_number[M][L], -1);

        // Deterministic: again on the same triangulation, and on a fresh one.
        std::vector<int> counts = curve_counts(manifold);
        peripheral_curves(manifold);
        EXPECT_EQ(curve_counts(manifold), counts);
        Triangulation *again = c.build();
        peripheral_curves(again);
        EXPECT_EQ(curve_counts(again), counts);
        free_triangulation(again);
        free_triangulation(manifold);
    }
}

TEST(PeripheralCurves, ScratchCurvesSurvive)
{
    Triangulation *manifold = read_fixture("F1.tri");
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int k = 0; k < 128; k++)
            (&tet->scratch_curve[0][0][0][0][0])[k] = k - 64;
    peripheral_curves(manifold);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int k = 0; k < 128; k++)
            ASSERT_EQ((&tet->scratch_curve[0][0][0][0][0])[k], k - 64);
    free_triangulation(manifold);
}

TEST(PeripheralCurves, OrientedTriangulationSkipsTheAdjustment)
{
    // With orientability oriented the meridian is left as traced; the
    // intersection numbers are then whatever the tracing gave, and the
    // stored ones are not touched.
    Triangulation *unknown = read_fixture("F1.tri");
    Triangulation *marked = read_fixture("F1.tri");
    marked->orientability = oriented;
    Cusp *cusp = cusp_at(marked, 0);
    cusp->intersection_number[L][M] = 7;
    peripheral_curves(unknown);
    peripheral_curves(marked);
    EXPECT_EQ(cusp->intersection_number[L][M], 7);
    std::vector<int> a = curve_counts(unknown), b = curve_counts(marked);
    for (Tetrahedron *tet : all_tetrahedra(marked))
        for (int h = 0; h < 2; h++)
            for (int v = 0; v < 4; v++)
                for (int f = 0; f < 4; f++)
                    EXPECT_EQ(tet->curve[L][h][v][f], tet_at(unknown, list_position(marked, tet))->curve[L][h][v][f]);
    intersection_numbers_of_curves(unknown);
    intersection_numbers_of_curves(marked);
    int adjusted = cusp_at(unknown, 0)->intersection_number[L][M];
    int traced = cusp->intersection_number[L][M];
    EXPECT_EQ(adjusted, 1);
    EXPECT_EQ(traced * traced, 1);
    // The two meridians agree exactly when the tracing already gave +1.
    EXPECT_EQ(a == b, traced == 1);
    free_triangulation(unknown);
    free_triangulation(marked);
}

TEST(IntersectionNumbers, TrivialLoopMeetsNothing)
{
    // A loop round one end of an edge bounds a disc in the cusp: its
    // algebraic intersection with the meridian and the longitude is 0.
    Triangulation *manifold = read_fixture("F1.tri");
    peripheral_curves(manifold);
    copy_curves_to_scratch(manifold, 0, FALSE);
    std::vector<int> counts = curve_counts(manifold);
    for (EdgeClass *edge : all_edge_classes(manifold))
        for (int end = 0; end < 2; end++) {
            for (Tetrahedron *tet : all_tetrahedra(manifold))
                for (int k = 0; k < 64; k++)
                    (&tet->curve[0][0][0][0])[k] = 0;
            add_loop_round_edge_end(edge, end, M, 1);
            add_loop_round_edge_end(edge, end, L, -2);
            copy_curves_to_scratch(manifold, 1, FALSE);
            compute_intersection_numbers(manifold);
            Cusp *cusp = cusp_at(manifold, 0);
            for (int i = 0; i < 2; i++)
                for (int j = 0; j < 2; j++)
                    EXPECT_EQ(cusp->intersection_number[i][j], 0) << i << " " << j;
        }
    free_triangulation(manifold);
}

TEST(IntersectionNumbers, DoubleCopyOnTori)
{
    Triangulation *manifolds[] = {read_fixture("F1.tri"), new_gieseking()};
    for (Triangulation *manifold : manifolds) {
        peripheral_curves(manifold);
        // A count by hand on the left-handed sheet of a torus cusp is summed in.
        if (cusp_at(manifold, 0)->topology == torus_cusp)
            tet_at(manifold, 0)->curve[M][left_handed][1][2] = 5;
        copy_curves_to_scratch(manifold, 1, TRUE);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            for (int c = 0; c < 2; c++)
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++) {
                        const int *scratch = &tet->scratch_curve[1][c][0][v][f];
                        if (tet->cusp[v]->topology == torus_cusp) {
                            EXPECT_EQ(tet->scratch_curve[1][c][right_handed][v][f],
                                      tet->curve[c][right_handed][v][f] + tet->curve[c][left_handed][v][f]);
                            EXPECT_EQ(tet->scratch_curve[1][c][left_handed][v][f],
                                      tet->scratch_curve[1][c][right_handed][v][f]);
                        } else {
                            for (int h = 0; h < 2; h++)
                                EXPECT_EQ(scratch[h * 16], tet->curve[c][h][v][f]);
                        }
                    }
        free_triangulation(manifold);
    }
}

TEST(PeripheralCurves, AsNeededKeepsCurvesAlreadyThere)
{
    // Two figure-eight components, one torus cusp each.
    const std::string text = file_contents(test_data_path("F1.tri")) +
                             " 3 0 1.000 3uv 4xw 3vw 4vu 3wx 4ux\n"
                             " 4 0 1.000 3uw 4vw 3vx 4wu 3xu 4xv\n";
    Triangulation *manifold = read_triangulation_text(text);
    ASSERT_NE(manifold, nullptr);
    ASSERT_EQ(list_count(all_cusps(manifold)), 2);
    TriangulationBaseline baseline = take_baseline(manifold);
    peripheral_curves(manifold);
    std::vector<int> full = curve_counts(manifold);

    // The first cusp keeps only its meridian, the second loses everything.
    Cusp *first = cusp_at(manifold, 0);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            for (int h = 0; h < 2; h++)
                for (int f = 0; f < 4; f++) {
                    tet->curve[L][h][v][f] = 0;
                    if (tet->cusp[v] != first)
                        tet->curve[M][h][v][f] = 0;
                }
    std::vector<int> partial = curve_counts(manifold);
    peripheral_curves_as_needed(manifold);
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    std::vector<int> after = curve_counts(manifold);
    for (size_t k = 0; k < after.size(); k++) {
        Tetrahedron *tet = tet_at(manifold, static_cast<int>(k / 64));
        int v = static_cast<int>(k / 4 % 4);
        EXPECT_EQ(after[k], tet->cusp[v] == first ? partial[k] : full[k]) << k;
    }
    free_triangulation(manifold);
}

TEST(PeripheralCurves, AdjustmentTurnsAKeptMeridian)
{
    // Curves kept by peripheral_curves_as_needed whose longitude meets the
    // meridian with -1: the adjustment negates the meridian, and the cusp
    // keeps the number from before the negation. On an oriented
    // triangulation nothing is adjusted.
    for (Orientability orientability : {orientability_unknown, oriented}) {
        SCOPED_TRACE(orientability);
        Triangulation *manifold = read_fixture("F1.tri");
        peripheral_curves(manifold);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            for (int k = 0; k < 32; k++)
                (&tet->curve[M][0][0][0])[k] = -(&tet->curve[M][0][0][0])[k];
        std::vector<int> turned = curve_counts(manifold);
        manifold->orientability = orientability;
        Cusp *cusp = cusp_at(manifold, 0);
        cusp->intersection_number[L][M] = 5;
        peripheral_curves_as_needed(manifold);
        std::vector<int> after = curve_counts(manifold);
        if (orientability == oriented) {
            EXPECT_EQ(cusp->intersection_number[L][M], 5);
            EXPECT_EQ(after, turned);
        } else {
            EXPECT_EQ(cusp->intersection_number[L][M], -1);
            for (size_t k = 0; k < after.size(); k++)
                EXPECT_EQ(after[k], k % 64 < 32 ? -turned[k] : turned[k]) << k;
        }
        free_triangulation(manifold);
    }
}

namespace {
// Reads a fixture under the given forms and draws its curves in a child that
// must finish within a few seconds; the child reports what it saw.
std::string curves_in_child(const KernelForms *forms, const std::string &fixture)
{
    ChildResult child = run_in_child([forms, fixture] {
        alarm(20);
        FormsScope scope(forms);
        int allocations = malloc_calls();
        Triangulation *manifold = read_fixture(fixture);
        std::vector<CuspTopology> before;
        for (Cusp *cusp : all_cusps(manifold))
            before.push_back(cusp->topology);
        int inside = malloc_calls();
        peripheral_curves(manifold);
        std::string report = "allocations " + std::to_string(malloc_calls() - inside);
        int nonzero = 0;
        for (int count : curve_counts(manifold))
            nonzero += count != 0;
        report += ", nonzero counts " + std::to_string(nonzero);
        size_t k = 0;
        for (Cusp *cusp : all_cusps(manifold))
            report += std::string(", ") + (cusp->topology == before[k++] ? "same" : "changed") + " " +
                      std::to_string(cusp->topology);
        free_triangulation(manifold);
        report += ", left " + std::to_string(malloc_calls() - allocations);
        std::printf("%s", report.c_str());
    });
    EXPECT_EQ(child.exit_status, 0) << child.err;
    return child.out;
}
}  // namespace

TEST(PeripheralCurves, LinksThatAreNeitherToriNorKleinBottles)
{
    // The orbifold's vertex links are spheres with cone points: no curves,
    // topologies untouched, nothing left allocated, in both builds (dedup's
    // reader leaves every Euler characteristic 0).
    const KernelForms *forms[] = {&shared_forms, &dedup_forms};
    for (const KernelForms *f : forms) {
        SCOPED_TRACE(f->program);
        Triangulation *orbifold = read_fixture("F2L.tri");
        int num_cusps = list_count(all_cusps(orbifold));
        free_triangulation(orbifold);
        std::string expected = "allocations 0, nonzero counts 0";
        for (int k = 0; k < num_cusps; k++)
            expected += ", same 6";
        EXPECT_EQ(curves_in_child(f, "F2L.tri"), expected + ", left 0");

        // The same gluings with other labels give the figure-eight's curves.
        FormsScope scope(f);
        Triangulation *labelled = read_fixture("F1L.tri");
        Triangulation *plain = read_fixture("F1.tri");
        peripheral_curves(labelled);
        peripheral_curves(plain);
        EXPECT_EQ(curve_counts(labelled), curve_counts(plain));
        EXPECT_EQ(cusp_at(labelled, 0)->topology, torus_cusp);
        free_triangulation(labelled);
        free_triangulation(plain);
    }
}

TEST(PeripheralCurves, FiniteVertexGetsNoCurves)
{
    Triangulation *manifold = read_fixture("F1.tri");
    cusp_at(manifold, 0)->is_finite = TRUE;
    cusp_at(manifold, 0)->index = -1;
    peripheral_curves(manifold);
    EXPECT_EQ(cusp_at(manifold, 0)->topology, cusp_topology_unknown);
    for (int count : curve_counts(manifold))
        ASSERT_EQ(count, 0);
    free_triangulation(manifold);
}

TEST(PeripheralCurves, FatalErrors)
{
    expect_fatal_errors({
        {"an attachment already there",
         [] {
             Triangulation *manifold = read_fixture("F1.tri");
             tet_at(manifold, 1)->extra = my_malloc(1);
             peripheral_curves(manifold);
         },
         "attach_extra", "peripheral_curves"},
        {"a cusp record that no tetrahedron vertex names",
         [] {
             Triangulation *manifold = read_fixture("F1.tri");
             Cusp *cusp = my_new<Cusp>(1);
             initialize_cusp(cusp);
             cusp->index = 1;
             insert_cusp_before(cusp, &manifold->cusp_list_end);
             peripheral_curves(manifold);
         },
         "pick_base_tet", "peripheral_curves"},
    });
}
