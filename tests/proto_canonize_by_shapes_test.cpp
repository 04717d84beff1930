// The first stage of canonization on the shape-parameter structure: a solved
// proto-canonical triangulation is left as it is; grown triangulations of the
// figure-eight knot complement come back to its two regular ideal
// tetrahedra, and the Whitehead link complement split about another diagonal
// to its canonical split, with the volume kept; structures that cannot be
// used fail at once; a filled cusp is validated; moves that refuse are passed
// over; a concave singular class of order 3 is fatal; a pass that reaches
// its bound of moves is followed by a randomization.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel.h"
#include "proto_canonize.h"
#include "cusp_fixtures.h"
#include "dedup_forms.h"
#include "hyperbolic_structure.h"
#include "interface.h"
#include "isometry_cusped.h"
#include "lists.h"
#include "move_helpers.h"
#include "shape_pipeline.h"
#include "shape_support.h"
#include "simplify_triangulation.h"
#include "test_support.h"
#include "triangulations.h"
#include "validator.h"
#include "volume.h"
#include "tolerances.h"

using namespace proto_canonize_steps;

namespace {

constexpr double figure_eight_volume = 2.029883212819307;
constexpr double whitehead_volume = 3.663862376708876;

// Every latest shape parameter of both structures, in list order.
std::vector<double> shape_values(Triangulation *manifold)
{
    std::vector<double> values;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int h = complete; h <= filled; h++)
            for (int k = 0; k < 3; k++) {
                const ComplexWithLog &z = tet->shape[h]->cwl[ultimate][k];
                values.insert(values.end(), {z.rect.real, z.rect.imag, z.log.real, z.log.imag});
            }
    return values;
}

int cross_sections_left(Triangulation *manifold)
{
    int count = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        count += tet->cross_section != nullptr;
    return count;
}

Triangulation *solved_gieseking()
{
    Triangulation *manifold = as_imported(new_gieseking());
    return manifold;
}

void set_all_tilts(Triangulation *manifold, double tilt)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++)
            tet->tilt[f] = tilt;
}

}  // namespace

TEST(ProtoCanonizeByShapes, SolvedProtoCanonicalTriangulationIsLeftAsItIs)
{
    struct Case {
        const char *name;
        Triangulation *(*build)();
        double face_sum;
    };
    // The face sums from the cross sections, each cusp of area 3 sqrt(3) / 8.
    // The figure-eight and its sister: eight equilateral triangles of
    // circumradius R = 1/4 in the one cusp, each tilt R - 3 R cos(pi/3) =
    // -1/8. The Whitehead split: the cusp of the diagonal's two ends holds
    // four quarter squares of side s0, the other eight half squares of side
    // s1, 2 s0^2 = 4 s1^2 = 3 sqrt(3) / 8, and every tilt is s1 (1/sqrt(2) -
    // 1). The Gieseking manifold: four triangles of R = 1/(2 sqrt(2)).
    const double s1 = std::sqrt(3.0 * std::sqrt(3.0) / 32.0);
    const Case cases[] = {
        {"figure-eight", [] { return solved_fixture("dedup/figure_eight.tri"); }, -0.25},
        {"sister", [] { return solved_fixture("dedup/sister.tri"); }, -0.25},
        {"Whitehead", [] { return solved_fixture("whitehead.tri"); }, 2.0 * s1 * (1.0 / std::sqrt(2.0) - 1.0)},
        {"Gieseking", solved_gieseking, -1.0 / (2.0 * std::sqrt(2.0))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = c.build();
        ASSERT_EQ(manifold->solution_type[complete], solution_geometric);
        manifold->CS_fudge_is_known = TRUE;
        std::string gluings = gluing_fingerprint(manifold);
        std::vector<int> curves = curve_counts(manifold);
        std::vector<double> shapes = shape_values(manifold);
        int allocations = malloc_calls();

        FuncResult result = result_failed;
        EXPECT_EQ(count_rand_draws([&] { result = proto_canonize_by_shapes(manifold); }), 0);
        EXPECT_EQ(result, result_ok);
        EXPECT_EQ(gluing_fingerprint(manifold), gluings);
        EXPECT_EQ(curve_counts(manifold), curves);
        EXPECT_EQ(shape_values(manifold), shapes);
        EXPECT_EQ(manifold->CS_fudge_is_known, TRUE);
        EXPECT_EQ(cross_sections_left(manifold), 0);
        EXPECT_EQ(malloc_calls(), allocations);
        // The tilts left are those of the cross sections: every face convex.
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            for (FaceIndex f = 0; f < 4; f++)
                EXPECT_NEAR(sum_of_tilts(tet, f), c.face_sum, known_value_tolerance);
        free_triangulation(manifold);
    }
}

TEST(ProtoCanonizeByShapes, GrownTriangulationsComeBackToTheCanonicalOnes)
{
    struct Case {
        const char *fixture;
        const char *canonical;
        double volume;
    };
    const Case cases[] = {
        {"dedup/figure_eight.tri", "dedup/figure_eight.tri", figure_eight_volume},
        {"dedup/figure_eight_relabelled.tri", "dedup/figure_eight.tri", figure_eight_volume},
        {"whitehead_x.tri", "whitehead.tri", whitehead_volume},
    };
    // Some of the grown triangulations solve to geometric structures, others
    // to nongeometric ones, which are randomized until geometric; those few
    // that solve to degenerate ones fail at once (tested below).
    int canonized = 0;
    for (const Case &c : cases)
        for (int moves = 0; moves <= 6; moves++)
            for (unsigned seed : {2u, 9u, 40u})
            for (int rand_state : {0, 17, 1234}) {
                SCOPED_TRACE(std::string(c.fixture) + ", " + std::to_string(moves) + " moves, seed " +
                             std::to_string(seed) + ", rand state " + std::to_string(rand_state));
                Triangulation *manifold = grown_fixture(c.fixture, moves, seed + moves);
                if (manifold->solution_type[complete] != solution_geometric &&
                    manifold->solution_type[complete] != solution_nongeometric) {
                    EXPECT_EQ(proto_canonize_by_shapes(manifold), result_failed);
                    free_triangulation(manifold);
                    continue;
                }
                Triangulation *canonical = read_fixture(c.canonical);
                TriangulationBaseline baseline = take_baseline(manifold);
                baseline.cusp_euler.clear();

                rand_skip(rand_state);
                EXPECT_EQ(proto_canonize_by_shapes(manifold), result_ok);
                EXPECT_EQ(same_triangulation(manifold, canonical), TRUE);
                EXPECT_EQ(manifold->solution_type[complete], solution_geometric);
                EXPECT_NEAR(volume(manifold, nullptr), c.volume, resolved_value_tolerance);
                EXPECT_EQ(validate_canonical_triangulation(manifold), TRUE);
                EXPECT_EQ(cross_sections_left(manifold), 0);
                TriangulationBaseline fresh = take_baseline(manifold);
                baseline.cusp_euler = fresh.cusp_euler;
                EXPECT_EQ(invariant_faults(manifold, baseline), "");
                EXPECT_EQ(diagonal_counts(manifold), 0);
                free_triangulation(manifold);
                free_triangulation(canonical);
                canonized++;
            }
    EXPECT_GT(canonized, 150);
}

TEST(ProtoCanonizeByShapes, FlatOrDegenerateStructureFailsAtOnce)
{
    // The figure-eight grown by 4 moves from seed 5 solves to a degenerate
    // structure; the others are marked so by hand.
    for (SolutionType type : {solution_flat, solution_degenerate, solution_none}) {
        SCOPED_TRACE(type);
        Triangulation *manifold = grown_fixture("dedup/figure_eight.tri", 4, 5);
        if (type == solution_none)
            type = solution_degenerate;
        else
            manifold->solution_type[complete] = type;
        ASSERT_EQ(manifold->solution_type[complete], type);
        manifold->CS_fudge_is_known = TRUE;
        std::string gluings = gluing_fingerprint(manifold);
        FuncResult result = result_ok;
        EXPECT_EQ(count_rand_draws([&] { result = proto_canonize_by_shapes(manifold); }), 0);
        EXPECT_EQ(result, result_failed);
        EXPECT_EQ(gluing_fingerprint(manifold), gluings);
        EXPECT_EQ(manifold->solution_type[complete], type);
        // The fudge is brought up to date even so (the value is unknown).
        EXPECT_EQ(manifold->CS_fudge_is_known, FALSE);
        free_triangulation(manifold);
    }
}

TEST(ProtoCanonizeByShapes, FilledCuspIsAlwaysValidated)
{
    // The complete structure is geometric and proto-canonical; the filled
    // cusp alone sends it through the validation, which counts as a change:
    // the curves are tidied, both structures polished and the fudge updated.
    Triangulation *manifold = solved_fixture("dedup/figure_eight.tri");
    ASSERT_EQ(set_cusp_info(manifold, 0, FALSE, 5.0, 1.0), result_ok);
    ASSERT_EQ(do_Dehn_filling(manifold), solution_geometric);
    double filled_volume = volume(manifold, nullptr);
    manifold->CS_fudge_is_known = TRUE;
    std::string gluings = gluing_fingerprint(manifold);

    FuncResult result = result_failed;
    EXPECT_EQ(count_rand_draws([&] { result = proto_canonize_by_shapes(manifold); }), 0);
    EXPECT_EQ(result, result_ok);
    EXPECT_EQ(gluing_fingerprint(manifold), gluings);
    EXPECT_EQ(manifold->CS_fudge_is_known, FALSE);
    EXPECT_EQ(manifold->solution_type[filled], solution_geometric);
    EXPECT_NEAR(volume(manifold, nullptr), filled_volume, resolved_value_tolerance);
    EXPECT_EQ(first_cusp(manifold)->is_complete, FALSE);
    free_triangulation(manifold);
}

TEST(ProtoCanonizeByShapes, RefusedMovesArePassedOver)
{
    struct Case {
        const char *name;
        Triangulation *(*build)();
    };
    const Case cases[] = {
        // Every face of its one tetrahedron is glued to another of its faces.
        {"faces glued to their own tetrahedron", solved_gieseking},
        // Two classes of order 3, each three times round the one tetrahedron.
        {"classes of order 3 round a repeated tetrahedron",
         [] {
             Triangulation *manifold = read_fixture("one_tetrahedron_two_order_three.tri");
             set_all_tet_shapes(manifold, Complex{0.5, 0.8660254037844386});
             return manifold;
         }},
        // Regular shapes on one tetrahedron and their mirror images on the
        // other: the arguments at every glued edge pair sum to 0, so every
        // 2-3 move would make a flat tetrahedron.
        {"2-3 moves that would make a flat tetrahedron",
         [] {
             Triangulation *manifold = read_fixture("F1.tri");
             set_tet_shapes(tet_at(manifold, 0), Complex{0.5, 0.8660254037844386});
             set_tet_shapes(tet_at(manifold, 1), Complex{0.5, -0.8660254037844386});
             return manifold;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = c.build();
        set_all_tilts(manifold, 1.0);
        ASSERT_EQ(validate_canonical_triangulation(manifold), FALSE);
        std::string gluings = gluing_fingerprint(manifold);
        int allocations = malloc_calls();
        ChildResult child = run_in_child([&] { EXPECT_EQ(attempt_canonizing_move_by_shapes(manifold), FALSE); });
        EXPECT_EQ(child.exit_status, 0);
        EXPECT_EQ(child.err, "");
        EXPECT_EQ(attempt_canonizing_move_by_shapes(manifold), FALSE);
        EXPECT_EQ(gluing_fingerprint(manifold), gluings);
        EXPECT_EQ(malloc_calls(), allocations);
        free_triangulation(manifold);
    }
}

TEST(ProtoCanonizeByShapes, ConcaveSingularClassOfOrderThreeIsFatal)
{
    // One 2-3 move puts a class of order 3 first in the list; made singular
    // and concave, the 3-2 move that the scan chooses there refuses.
    expect_fatal_error(
        [] {
            Triangulation *manifold = read_fixture("F1.tri");
            two_to_three(tet_at(manifold, 0), 0, &manifold->num_tetrahedra, FALSE);
            EdgeClass *edge = edge_class_at(manifold, 0);
            if (edge->order != 3)
                return;
            edge->is_singular = TRUE;
            edge->singular_index = 0;
            set_all_tilts(manifold, 0.0);
            attempt_canonizing_move_by_shapes(manifold);
        },
        "attempt_three_to_two", "canonize_part_1");
}

TEST(ProtoCanonizeByShapes, PassThatReachesItsBoundRandomizes)
{
    // Growths that solve to geometric structures the moves alone bring back.
    for (int moves : {1, 2}) {
        SCOPED_TRACE(moves);
        Triangulation *canonical = read_fixture("dedup/figure_eight.tri");
        Triangulation *bounded = grown_fixture("dedup/figure_eight.tri", moves, 9);
        Triangulation *free_running = grown_fixture("dedup/figure_eight.tri", moves, 9);
        ASSERT_GT(bounded->num_tetrahedra, 2);
        FuncResult result = result_failed;
        EXPECT_EQ(count_rand_draws([&] { result = proto_canonize_by_shapes(free_running); }), 0);
        EXPECT_EQ(result, result_ok);
        // A bound of no moves ends every pass that makes one.
        EXPECT_GT(count_rand_draws([&] { result = proto_canonize_by_shapes_with_bound(bounded, 0); }), 0);
        EXPECT_EQ(result, result_ok);
        EXPECT_EQ(same_triangulation(bounded, canonical), TRUE);
        EXPECT_NEAR(volume(bounded, nullptr), figure_eight_volume, resolved_value_tolerance);
        for (Triangulation *manifold : {canonical, bounded, free_running})
            free_triangulation(manifold);
    }
}

// dedup's forms of the moves carry no solver data; this form needs none.
TEST(ProtoCanonizeByShapes, RunsUnderDedupsForms)
{
    FormsScope scope(&dedup_forms);
    Triangulation *manifold = grown_fixture("dedup/figure_eight.tri", 3, 2);
    Triangulation *canonical = read_fixture("dedup/figure_eight.tri");
    EXPECT_EQ(proto_canonize_by_shapes(manifold), result_ok);
    EXPECT_EQ(same_triangulation(manifold, canonical), TRUE);
    free_triangulation(manifold);
    free_triangulation(canonical);
}
