// Peripheral curves through retriangulation: every move, and every random
// retriangulation followed by the road orient, fix_peripheral_orientations
// (oriented triangulations only) and find_complete_hyperbolic_structure,
// must leave each curve homologous to what it was and with log holonomy 0 at
// the complete structure: no loop round a vertex of the cusp triangulation.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "cusp_fixtures.h"
#include "cusp_shapes.h"
#include "hand_built.h"
#include "holonomy.h"
#include "hyperbolic_structure.h"
#include "intersection_numbers.h"
#include "my_identify_solution_type.h"
#include "lists.h"
#include "move_helpers.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "shape_pipeline.h"
#include "shortest_cusp_basis.h"
#include "simplify_triangulation.h"
#include "test_support.h"
#include "tidy_peripheral_curves.h"
#include "triangulations.h"
#include "volume.h"

namespace {

constexpr double holonomy_tolerance = 1e-9;
constexpr double volume_tolerance = 1e-10;
constexpr double modulus_tolerance = 1e-9;

// A non-orientable manifold of three tetrahedra with one Klein-bottle cusp:
// for each tetrahedron its neighbours across faces 0..3 and its gluings as
// the images of 0123.
Triangulation *new_klein_three()
{
    const int neighbors[3][4] = {{2, 2, 2, 1}, {2, 1, 0, 1}, {0, 0, 1, 0}};
    const char *images[3][4] = {{"0231", "2301", "2310", "3012"},
                                {"2013", "1320", "1230", "3021"},
                                {"0312", "3201", "1203", "2301"}};
    Triangulation *manifold = new_unglued_triangulation(3);
    for (int k = 0; k < 3; k++)
        for (int f = 0; f < 4; f++) {
            Tetrahedron *tet = tet_at(manifold, k);
            tet->neighbor[f] = tet_at(manifold, neighbors[k][f]);
            tet->gluing[f] = permutation_of(images[k][f]);
        }
    build_classes_and_cusps(manifold);
    identify_cusps(manifold);
    return manifold;
}

// What the carried curves are at the complete structure found with fresh
// curves on a copy (solved with its orientation unknown, so that its
// tetrahedra keep their labels and the carried counts their sheets).
struct CarriedCurves {
    SolutionType type;  // of the copy's complete structure
    double volume;
    // The largest modulus over every cusp and curve of the carried curve's
    // log holonomy less that of the fresh curves homologous to it: 2 pi i
    // times the carried curve's winding round the vertices of the cusp
    // triangulation.
    double defect;
    // The torus cusps' shapes read from the carried curves, in list order:
    // where no curve is looped, the same shapes mean the same homology
    // classes.
    std::vector<Complex> shapes;
};

CarriedCurves carried_curves(Triangulation *manifold)
{
    Triangulation *copy;
    copy_triangulation(manifold, &copy);
    copy->orientability = orientability_unknown;
    std::vector<int> carried = curve_counts(copy);

    copy_curves_to_scratch(copy, 0, TRUE);
    peripheral_curves(copy);
    copy_curves_to_scratch(copy, 1, FALSE);
    compute_intersection_numbers(copy);
    CarriedCurves result{find_complete_hyperbolic_structure(copy), volume(copy, nullptr), 0.0, {}};
    std::vector<Complex> fresh[2];
    for (Cusp *cusp : all_cusps(copy))
        for (int c = M; c <= L; c++)
            fresh[c].push_back(cusp->holonomy[ultimate][c]);

    size_t k = 0;
    for (Tetrahedron *tet : all_tetrahedra(copy)) {
        int *first = &tet->curve[0][0][0][0];
        for (int i = 0; i < 64; i++)
            first[i] = carried[k++];
    }
    compute_the_holonomies(copy, ultimate);
    compute_cusp_shapes(copy, complete);
    size_t n = 0;
    for (Cusp *cusp : all_cusps(copy)) {
        if (cusp->topology == torus_cusp || cusp->topology == Klein_bottle_cusp)
            for (int c = M; c <= L; c++) {
                const int(*number)[2] = cusp->intersection_number;
                Complex combined = complex_minus(complex_real_mult(number[c][M], fresh[L][n]),
                                                 complex_real_mult(number[c][L], fresh[M][n]));
                result.defect =
                    std::max(result.defect, complex_modulus(complex_minus(cusp->holonomy[ultimate][c], combined)));
            }
        if (cusp->topology == torus_cusp)
            result.shapes.push_back(cusp->cusp_shape[complete]);
        n++;
    }
    free_triangulation(copy);
    return result;
}

double carried_curve_defect(Triangulation *manifold) { return carried_curves(manifold).defect; }

// Every move's curve update, measured at the complete structure. A move
// keeps each curve's counts on the sides outside the moved tetrahedra and
// routes the strands inside by the least corner flows. That keeps every
// curve's homology class, which the carried curves' cusp shapes show, and
// loops a curve at most round vertices of the cusp triangulation (its log
// holonomy off by a multiple of 2 pi i), where the new routing joins two
// strands that passed a re-diagonalised quadrilateral in opposite
// directions. Tidying then leaves no loop. The order-four moves are made of
// these two; the simplification that ends every retriangulation is measured
// by the road below.
enum MoveOutcome { no_such_place, move_refused, move_made };

struct MoveKind {
    const char *name;
    // The move at the k-th place of its kind.
    std::function<MoveOutcome(Triangulation *, int k)> make;
};

// The k-th edge class of the given order.
EdgeClass *class_of_order(Triangulation *manifold, int order, int k)
{
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->order == order && k-- == 0)
            return edge;
    return nullptr;
}

MoveOutcome outcome(FuncResult result) { return result == result_ok ? move_made : move_refused; }

const MoveKind move_kinds[] = {
    {"2-3",
     [](Triangulation *manifold, int k) {
         if (k >= 4 * manifold->num_tetrahedra)
             return no_such_place;
         return outcome(two_to_three(get_tet(manifold, k / 4), static_cast<FaceIndex>(k % 4),
                                     &manifold->num_tetrahedra, FALSE));
     }},
    {"3-2",
     [](Triangulation *manifold, int k) {
         EdgeClass *edge = class_of_order(manifold, 3, k);
         if (edge == nullptr)
             return no_such_place;
         EdgeClass *where_to_resume;
         return outcome(three_to_two(edge, &where_to_resume, &manifold->num_tetrahedra, FALSE));
     }},
};

struct CurveFixture {
    const char *name;
    std::function<Triangulation *()> make;
    double volume;  // known independently
    bool movable;   // some 2-3 move applies (the Gieseking manifold's one tetrahedron has every face glued to itself)
};

const CurveFixture curve_fixtures[] = {
    {"figure-eight", [] { return read_fixture("F1.tri"); }, 2.029883212819307, true},
    {"sister", [] { return read_fixture("two_regular_ideal.tri"); }, 2.029883212819307, true},
    {"Whitehead link", [] { return read_fixture("whitehead.tri"); }, 3.663862376708876, true},
    {"two-cusped octahedral", [] { return read_triangulation_text(oct2_text); }, 3.663862376708876, true},
    {"Gieseking", [] { return new_gieseking(); }, 1.014941606409653, false},
    {"Klein three", [] { return new_klein_three(); }, 2.846510545640651, true},
};

// The carried curves are trustworthy only at the true complete structure.
bool at_true_structure(const CarriedCurves &curves, double known_volume)
{
    return curves.type == solution_geometric && std::fabs(curves.volume - known_volume) < volume_tolerance;
}

// The same shapes; with mirror_allowed, a shape may also be the other's as
// seen from the other orientation. Where the tetrahedra disagree in
// orientation nothing chooses one: the solve in real form may find the
// mirror image of the structure, and a torus cusp's fresh curves, so tidied
// ones, may lie on the other sheet than the carried ones, so that the two
// meet with the opposite sign. The shape is then its conjugate or its
// negative, or both.
bool same_shapes(const std::vector<Complex> &a, const std::vector<Complex> &b, bool mirror_allowed = false)
{
    if (a.size() != b.size())
        return false;
    auto near = [](Complex z, Complex w) { return complex_modulus(complex_minus(z, w)) < modulus_tolerance; };
    for (size_t k = 0; k < a.size(); k++) {
        Complex conjugate = complex_conjugate(b[k]);
        bool seen_otherwise = near(a[k], conjugate) || near(a[k], complex_negate(b[k])) ||
                              near(a[k], complex_negate(conjugate));
        if (!near(a[k], b[k]) && !(mirror_allowed && seen_otherwise))
            return false;
    }
    return true;
}

double off_multiples_of_two_pi(double x) { return std::fabs(x - 6.283185307179586 * std::round(x / 6.283185307179586)); }

// A start for the move tests: the fixture itself (seed 0) or a random
// retriangulation of it, grown by up to two 2-3 moves of the test's own
// generator (so that there are classes of order 3 to remove), then
// relabelled on the mixed pass so that the moves meet even gluings, with
// fresh curves.
Triangulation *move_start(const CurveFixture &fixture, unsigned seed, bool mixed)
{
    Triangulation *manifold = fixture.make();
    if (seed > 0) {
        std::srand(seed);
        randomize_triangulation(manifold);
        grow_by_two_to_three(manifold, static_cast<int>(seed % 3), seed);
    }
    if (mixed)
        mix_orientations(manifold);
    peripheral_curves(manifold);
    return manifold;
}

// After the moves: each carried curve looped at most round vertices (the
// shapes read from looped curves mean nothing), and once tidied none looped
// and every torus cusp's curves in the same homology class: tidying goes by
// intersection numbers, which no loop round a vertex changes.
void expect_curves_kept(Triangulation *manifold, const CarriedCurves &before, const CarriedCurves &after, bool mixed)
{
    if (after.defect < holonomy_tolerance) {
        EXPECT_TRUE(same_shapes(after.shapes, before.shapes, mixed));
    }
    EXPECT_LT(off_multiples_of_two_pi(after.defect), holonomy_tolerance);
    tidy_peripheral_curves(manifold);
    CarriedCurves tidied = carried_curves(manifold);
    EXPECT_LT(tidied.defect, holonomy_tolerance);
    EXPECT_TRUE(same_shapes(tidied.shapes, before.shapes, mixed));
}

constexpr unsigned last_start_seed = 6;

TEST(MoveCurves, EveryMoveKeepsHomologyAndLoopsOnlyRoundVertices)
{
    for (const CurveFixture &fixture : curve_fixtures)
        for (const MoveKind &kind : move_kinds) {
            int measured = 0;
            for (unsigned seed = 0; seed <= last_start_seed; seed++)
                for (bool mixed : {false, true}) {
                    Triangulation *start = move_start(fixture, seed, mixed);
                    const CarriedCurves before = carried_curves(start);
                    for (int k = 0; at_true_structure(before, fixture.volume); k++) {
                        SCOPED_TRACE(std::string(fixture.name) + " " + kind.name + " seed " + std::to_string(seed) +
                                     (mixed ? " mixed" : "") + " place " + std::to_string(k));
                        Triangulation *manifold;
                        copy_triangulation(start, &manifold);
                        const MoveOutcome made = kind.make(manifold, k);
                        if (made == move_made) {
                            CarriedCurves after = carried_curves(manifold);
                            if (at_true_structure(after, fixture.volume)) {
                                measured++;
                                expect_curves_kept(manifold, before, after, mixed);
                            }
                        }
                        free_triangulation(manifold);
                        if (made == no_such_place)
                            break;
                    }
                    free_triangulation(start);
                }
            if (fixture.movable) {
                EXPECT_GT(measured, 0) << fixture.name << " " << kind.name;
            }
        }
}

// Cancellations and edges of order one come only on triangulations that
// have no geometric structure, so they are measured where the random 2-3
// moves they follow lead back to one.
TEST(MoveCurves, CancellationsAfterRandomMovesKeepHomologyAndLoopOnlyRoundVertices)
{
    for (const CurveFixture &fixture : curve_fixtures) {
        int measured = 0;
        for (unsigned seed = 0; seed <= last_start_seed; seed++)
            for (bool mixed : {false, true}) {
                Triangulation *manifold = move_start(fixture, seed, mixed);
                const CarriedCurves before = carried_curves(manifold);
                if (!at_true_structure(before, fixture.volume)) {
                    free_triangulation(manifold);
                    continue;
                }
                std::mt19937 generator(seed);
                for (int step = 0; step < 30; step++) {
                    SCOPED_TRACE(std::string(fixture.name) + " seed " + std::to_string(seed) +
                                 (mixed ? " mixed" : "") + " step " + std::to_string(step));
                    int n = manifold->num_tetrahedra;
                    Tetrahedron *tet = get_tet(manifold, static_cast<int>(generator() % static_cast<unsigned>(n)));
                    if (two_to_three(tet, static_cast<FaceIndex>(generator() % 4), &manifold->num_tetrahedra,
                                     FALSE) != result_ok)
                        continue;
                    check_for_cancellation(manifold);
                    if (manifold->num_tetrahedra > n)
                        continue;
                    CarriedCurves after = carried_curves(manifold);
                    if (!at_true_structure(after, fixture.volume))
                        continue;
                    measured++;
                    expect_curves_kept(manifold, before, after, mixed);
                }
                free_triangulation(manifold);
            }
        if (fixture.movable) {
            EXPECT_GT(measured, 0) << fixture.name;
        }
    }
}

struct Snapshot {
    SolutionType type;
    double volume;
    std::vector<Complex> moduli;  // of the torus cusps, in list order
};

Snapshot snapshot(Triangulation *manifold)
{
    Snapshot s{manifold->solution_type[complete], volume(manifold, nullptr), {}};
    for (Cusp *cusp : all_cusps(manifold))
        if (cusp->topology == torus_cusp)
            s.moduli.push_back(cusp->cusp_shape[complete].imag > 0 ? cusp_modulus(cusp->cusp_shape[complete]) : Zero);
    return s;
}

double largest_log_holonomy(Triangulation *manifold)
{
    double largest = 0.0;
    for (Cusp *cusp : all_cusps(manifold))
        for (int c = M; c <= L; c++)
            largest = std::max(largest, complex_modulus(cusp->holonomy[ultimate][c]));
    return largest;
}

void PrintTo(const CurveFixture &fixture, std::ostream *os) { *os << fixture.name; }

class RetriangulatedCurves : public testing::TestWithParam<CurveFixture> {};

constexpr int property_rounds = 300;

// Every round's structure is the start's: the same type and volume, every
// log holonomy 0 and every torus cusp's modulus the same. A retriangulation
// may also admit the true structure only with a tetrahedron negatively
// oriented: nongeometric, with the true volume and holonomies, which the
// Klein-bottle manifold shows in about one round of a thousand.
TEST_P(RetriangulatedCurves, TheRoadFindsTheStartAgain)
{
    const CurveFixture &fixture = GetParam();
    Triangulation *manifold = fixture.make();
    ASSERT_NE(manifold, nullptr);
    manifold = as_imported(manifold);
    const Snapshot start = snapshot(manifold);
    ASSERT_EQ(start.type, solution_geometric);
    ASSERT_NEAR(start.volume, fixture.volume, volume_tolerance);
    ASSERT_LT(largest_log_holonomy(manifold), holonomy_tolerance);
    std::srand(1);
    for (int round = 0; round < property_rounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        randomize_triangulation(manifold);
        EXPECT_LT(carried_curve_defect(manifold), holonomy_tolerance);
        resolve_after_retriangulation(manifold);
        Snapshot now = snapshot(manifold);
        if (now.type != solution_nongeometric) {
            EXPECT_EQ(now.type, start.type);
        }
        EXPECT_NEAR(now.volume, start.volume, volume_tolerance);
        EXPECT_LT(largest_log_holonomy(manifold), holonomy_tolerance);
        ASSERT_EQ(now.moduli.size(), start.moduli.size());
        for (size_t k = 0; k < start.moduli.size(); k++)
            EXPECT_LT(complex_modulus(complex_minus(now.moduli[k], start.moduli[k])), modulus_tolerance);
    }
    free_triangulation(manifold);
}

// Three random retriangulations of the Klein-bottle manifold, then the road:
// its complete structure, where carried curves once gave volume
// 2.0298832128 and a longitude of log holonomy -0.962.
TEST(RetriangulatedCurves, TheKleinBottleManifoldAfterThreeSeededRetriangulations)
{
    Triangulation *manifold = as_imported(new_klein_three());
    ASSERT_EQ(manifold->orientability, nonorientable);
    ASSERT_EQ(first_cusp(manifold)->topology, Klein_bottle_cusp);
    for (unsigned state : {100u, 101u, 102u}) {
        std::srand(state);
        randomize_triangulation(manifold);
    }
    EXPECT_EQ(resolve_after_retriangulation(manifold), solution_geometric);
    EXPECT_NEAR(volume(manifold, nullptr), 2.846510545640651, volume_tolerance);
    EXPECT_LT(largest_log_holonomy(manifold), holonomy_tolerance);
    free_triangulation(manifold);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RetriangulatedCurves, testing::ValuesIn(curve_fixtures),
                         [](const testing::TestParamInfo<CurveFixture> &param) { return parameter_name(param.param.name); });

}  // namespace
