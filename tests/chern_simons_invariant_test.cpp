// The Chern-Simons computation: the dilogarithm of exp(2 pi i w) against
// GSL's complex dilogarithm, the bound on its argument and the notice it
// gives, the sheets fixed by a shape history, the invariant of fillings of
// the amphicheiral figure-eight knot complement, and the cases in which the
// invariant cannot be computed.

#include <cmath>
#include <functional>
#include <vector>

#include <gsl/gsl_sf_dilog.h>
#include <gsl/gsl_sf_result.h>
#include <gtest/gtest.h>

#include "kernel.h"
#include "chern_simons.h"
#include "hyperbolic_structure.h"
#include "orient.h"
#include "triangulations.h"
#include "hand_built.h"
#include "cusp_fixtures.h"
#include "shape_pipeline.h"
#include "simplify_triangulation.h"
#include "shape_support.h"
#include "tolerances.h"

using namespace chern_simons_steps;

namespace {
const double pi = 3.141592653589793;

// Li2(exp(2 pi i w)) on the principal branch, from GSL.
Complex gsl_dilogarithm_of_exp(Complex w)
{
    gsl_sf_result re, im;
    gsl_sf_complex_dilog_e(std::exp(-2 * pi * w.imag), 2 * pi * w.real, &re, &im);
    return {re.val, im.val};
}

ShapeInversion *history_of(const std::vector<int> &wide_angles)
{
    ShapeInversion *top = nullptr;
    for (auto it = wide_angles.rbegin(); it != wide_angles.rend(); ++it) {
        ShapeInversion *node = static_cast<ShapeInversion *>(my_malloc(sizeof(ShapeInversion)));
        node->wide_angle = static_cast<EdgeIndex>(*it);
        node->next = top;
        top = node;
    }
    return top;
}

void free_history(ShapeInversion *top)
{
    while (top != nullptr) {
        ShapeInversion *next = top->next;
        my_free(top);
        top = next;
    }
}

// Two tetrahedra with shapes and no cusps, taken as solved.
Triangulation *solved_by_hand(Complex z0, Orientability orientability)
{
    Triangulation *manifold = new_unglued_triangulation(2);
    set_all_tet_shapes(manifold, z0);
    manifold->orientability = orientability;
    manifold->solution_type[complete] = solution_geometric;
    manifold->solution_type[filled] = solution_geometric;
    return manifold;
}
}  // namespace

TEST(Li2, KnownValuesWithAnEmptyHistory)
{
    struct Case {
        Complex w, value;
    };
    const Case cases[] = {
        {{0.1, 0.05}, {0.5934679778851821, 0.6019287408198966}},
        {{0.3, -0.2}, {-1.5427326413203513, 1.8367858299292683}},
        {{0.25, 0.0}, {-0.20561675835602830, 0.91596559417721902}},  // Li2(i) = -pi^2/48 + i G
        {{0.5, 0.0}, {-0.82246703342411321, 0.0}},                   // Li2(-1) = -pi^2/12
    };
    for (const Case &c : cases) {
        Boolean flag = FALSE;
        Complex value = Li2(c.w, nullptr, &flag);
        EXPECT_EQ(flag, FALSE);
        EXPECT_NEAR(value.real, c.value.real, accumulated_rounding_tolerance) << c.w.real << " " << c.w.imag;
        EXPECT_NEAR(value.imag, c.value.imag, accumulated_rounding_tolerance) << c.w.real << " " << c.w.imag;
    }
}

TEST(Li2, AgreesWithGSLWhereTheSolverUsesIt)
{
    for (double re = 0.01; re < 0.5; re += 0.02)
        for (double im = -0.49; im < 0.5; im += 0.035) {
            Boolean flag = FALSE;
            Complex value = Li2({re, im}, nullptr, &flag);
            Complex expected = gsl_dilogarithm_of_exp({re, im});
            EXPECT_NEAR(value.real, expected.real, known_value_tolerance) << re << " " << im;
            EXPECT_NEAR(value.imag, expected.imag, known_value_tolerance) << re << " " << im;
        }
}

TEST(Li2, ArgumentsBeyondOneAndAHalfSetTheFlag)
{
    const double just_above = std::nextafter(1.5, 2.0);
    struct Case {
        Complex w;
        Boolean flagged;
    };
    const Case cases[] = {
        {{1.5, 0.0}, FALSE}, {{0.0, -1.5}, FALSE}, {{just_above, 0.0}, TRUE}, {{0.0, just_above}, TRUE},
        {{1.2, -1.2}, TRUE},
    };
    for (const Case &c : cases) {
        Boolean flag = FALSE;
        Complex value = Li2(c.w, nullptr, &flag);
        EXPECT_EQ(flag, c.flagged) << c.w.real << " " << c.w.imag;
        if (c.flagged) {
            EXPECT_EQ(value.real, 0.0);
            EXPECT_EQ(value.imag, 0.0);
        }
    }
    // A flag already set stays set.
    Boolean flag = TRUE;
    Li2({0.1, 0.1}, nullptr, &flag);
    EXPECT_EQ(flag, TRUE);
}

TEST(LogWMinusKWithHistory, SheetsFixedByTheHistory)
{
    Complex w = {0.3, 0.1};
    double principal = std::atan2(0.1, 0.3);
    struct Case {
        std::vector<int> history;
        int k;
        double regular_arg;
        double argument;
    };
    const std::vector<Case> cases = {
        {{}, 0, 0.0, principal},
        {{0}, 0, 0.0, principal},               // strip 1: no turn
        {{1}, 0, 0.0, principal - 2 * pi},      // strip -1 = 2k - 1: minus pi, then the nearest branch
        {{2}, 0, 0.0, principal},               // strip -1: plus pi, still nearest the principal one
        {{0, 1}, 1, pi, std::atan2(0.1, 0.3 - 1) + 2 * pi},  // strip 1, then 2 = 2k: plus pi
        {{1, 1}, 1, pi, std::atan2(0.1, 0.3 - 1)},           // strips -1 and 0: no turn
    };
    for (const Case &c : cases) {
        ShapeInversion *history = history_of(c.history);
        Complex log = log_w_minus_k_with_history(w, c.k, c.regular_arg, history);
        Complex w_minus_k = {w.real - c.k, w.imag};
        EXPECT_NEAR(log.real, 0.5 * std::log(complex_modulus_squared(w_minus_k)), rounding_tolerance);
        EXPECT_NEAR(log.imag, c.argument, library_functions_tolerance) << c.history.size() << " " << c.k;
        free_history(history);
    }
}

TEST(LogWMinusKWithHistory, AnUnknownWideAngleIsFatal)
{
    expect_fatal_error(
        [] {
            ShapeInversion *history = history_of({0, 3});
            log_w_minus_k_with_history({0.3, 0.1}, 0, 0.0, history);
        },
        "log_w_minus_k_with_history", "chern_simons");
}

TEST(ShapeHistory, LengthAndWideAngles)
{
    ShapeInversion *history = history_of({2, 0, 1});
    EXPECT_EQ(get_history_length(history), 3);
    EXPECT_EQ(get_history_length(nullptr), 0);
    EXPECT_EQ(get_wide_angle(history, 0), 2);
    EXPECT_EQ(get_wide_angle(history, 1), 0);
    EXPECT_EQ(get_wide_angle(history, 2), 1);
    free_history(history);
}

TEST(ComputeCS, TooLargeADilogarithmGivesOneNoticeAndNoFudge)
{
    ChildResult child = run_in_child([] {
        // log z0 = -10 + 0.5i: |log z0 / 2 pi i| is about 1.6, in both
        // tetrahedra and both iterates.
        Complex z0 = complex_exp({-10.0, 0.5});
        Triangulation *manifold = solved_by_hand(z0, oriented);
        set_CS_value(manifold, 0.1);
        std::printf("%d %d", manifold->CS_value_is_known, manifold->CS_fudge_is_known);
    });
    EXPECT_EQ(child.exit_status, 0);
    EXPECT_EQ(child.out, "1 0");
    EXPECT_EQ(child.err, "An argument in the dilogarithm function is too large to guarantee an accurate value for "
                         "the Chern-Simons invariant.\n");
}

TEST(ComputeCS, CannotComputeSilently)
{
    struct Case {
        const char *name;
        Orientability orientability;
        SolutionType complete_type, filled_type;
        Boolean drop_shapes;
    };
    const Case cases[] = {
        {"oriented orbifold", oriented_orbifold, solution_geometric, solution_geometric, FALSE},
        {"nonorientable", nonorientable, solution_geometric, solution_geometric, FALSE},
        {"orientation unknown", orientability_unknown, solution_geometric, solution_geometric, FALSE},
        {"complete structure degenerate", oriented, solution_degenerate, solution_geometric, FALSE},
        {"filled structure not found", oriented, solution_geometric, solution_not_found, FALSE},
        {"solution types without shapes", oriented, solution_geometric, solution_geometric, TRUE},
    };
    for (const Case &c : cases) {
        ChildResult child = run_in_child([&c] {
            Triangulation *manifold = solved_by_hand({0.5, 0.8660254037844386}, c.orientability);
            manifold->solution_type[complete] = c.complete_type;
            manifold->solution_type[filled] = c.filled_type;
            if (c.drop_shapes)
                for (Tetrahedron *tet : all_tetrahedra(manifold))
                    for (int h = complete; h <= filled; h++) {
                        my_free(tet->shape[h]);
                        tet->shape[h] = nullptr;
                    }
            set_CS_value(manifold, 0.1);
            std::printf("%d %d", manifold->CS_value_is_known, manifold->CS_fudge_is_known);
        });
        EXPECT_EQ(child.exit_status, 0) << c.name;
        EXPECT_EQ(child.out, "1 0") << c.name;
        EXPECT_EQ(child.err, "") << c.name;
    }

    // With every condition met the fudge becomes known: the regular shapes
    // give Fu without any core correction.
    Triangulation *manifold = solved_by_hand({0.5, 0.8660254037844386}, oriented);
    set_CS_value(manifold, 0.1);
    EXPECT_EQ(manifold->CS_fudge_is_known, TRUE);
    EXPECT_TRUE(std::isfinite(manifold->CS_fudge[ultimate]));
    compute_CS_value_from_fudge(manifold);
    EXPECT_EQ(manifold->CS_value_is_known, TRUE);
    EXPECT_NEAR(manifold->CS_value[ultimate], 0.1, rounding_tolerance);
    free_triangulation(manifold);
}

namespace {
// The value at the filled structure, from the fudge fixed at the complete
// structure: the invariant reduced modulo 1/2 and its precision.
struct CSReading {
    Boolean known;
    double value;
    int precision;
};

CSReading value_after_filling(Triangulation *manifold, double m, double l)
{
    Cusp *cusp = first_cusp(manifold);
    cusp->is_complete = FALSE;
    cusp->m = m;
    cusp->l = l;
    EXPECT_EQ(do_Dehn_filling(manifold), solution_geometric) << m << " " << l;
    compute_CS_value_from_fudge(manifold);
    CSReading reading;
    Boolean requires_initialization;
    get_CS_value(manifold, &reading.known, &reading.value, &reading.precision, &requires_initialization);
    return reading;
}

// The distance of x from the nearest multiple of 1/2.
double off_half_integers(double x)
{
    return std::fabs(x - 0.5 * std::round(2 * x));
}
}  // namespace

TEST(ChernSimons, FillingsOfTheFigureEightKnotComplement)
{
    // The figure-eight knot complement is amphicheiral: its invariant is 0,
    // and the fillings (5, 1) and (-5, 1) are mirror images, with opposite
    // invariants.
    Triangulation *manifold = solved_fixture("F1.tri");
    set_CS_value(manifold, 0.0);
    ASSERT_EQ(manifold->CS_fudge_is_known, TRUE);

    CSReading c = value_after_filling(manifold, 5, 1);
    ASSERT_EQ(c.known, TRUE);
    EXPECT_GE(c.precision, 8);
    EXPECT_GT(off_half_integers(c.value), 1e-3);  // not a multiple of 1/2 itself
    CSReading c_mirror = value_after_filling(manifold, -5, 1);
    EXPECT_GE(c_mirror.precision, 8);
    EXPECT_LT(off_half_integers(c.value + c_mirror.value), 1e-8);
    CSReading c_mirror_too = value_after_filling(manifold, 5, -1);
    EXPECT_LT(off_half_integers(c_mirror_too.value - c_mirror.value), 1e-8);

    // Back at the complete structure the fudge gives the value it was set from.
    remove_Dehn_fillings(manifold);
    compute_CS_value_from_fudge(manifold);
    EXPECT_LT(off_half_integers(manifold->CS_value[ultimate]), 1e-10);

    // Another triangulation of the same manifold, its value set anew.
    randomize_triangulation(manifold);
    ASSERT_EQ(resolve_after_retriangulation(manifold), solution_geometric);
    set_CS_value(manifold, 0.0);
    CSReading c_again = value_after_filling(manifold, 5, 1);
    EXPECT_LT(off_half_integers(c_again.value - c.value), 1e-8);

    // Reversing the orientation negates the value. In the new orientation
    // the meridian is reversed, so the same slope is (5, -1).
    reorient(manifold);
    EXPECT_EQ(first_cusp(manifold)->l, -1.0);
    compute_CS_value_from_fudge(manifold);
    EXPECT_LT(off_half_integers(manifold->CS_value[ultimate] + c.value), 1e-8);
    // Solved afresh in the new orientation, the complete structure is 0 and
    // its fillings are the mirror images' fillings.
    find_complete_hyperbolic_structure(manifold);
    set_CS_value(manifold, 0.0);
    EXPECT_LT(off_half_integers(value_after_filling(manifold, 5, -1).value + c.value), 1e-8);
    EXPECT_LT(off_half_integers(value_after_filling(manifold, 5, 1).value - c.value), 1e-8);
    free_triangulation(manifold);
}

TEST(ChernSimons, TheFudgeStaysUnknownSilently)
{
    struct Case {
        const char *name;
        std::function<Triangulation *()> build;
    };
    const Case cases[] = {
        {"an oriented orbifold",
         [] {
             Triangulation *manifold = solved_fixture("F1.tri");
             manifold->orientability = oriented_orbifold;
             return manifold;
         }},
        {"the Gieseking manifold",
         [] {
             Triangulation *manifold = as_imported(new_gieseking());
             return manifold;
         }},
        {"a filling (2, 4)",
         [] {
             Triangulation *manifold = solved_fixture("F1.tri");
             Cusp *cusp = first_cusp(manifold);
             cusp->is_complete = FALSE;
             cusp->m = 2;
             cusp->l = 4;
             do_Dehn_filling(manifold);
             return manifold;
         }},
    };
    for (const Case &c : cases) {
        ChildResult child = run_in_child([&c] {
            Triangulation *manifold = c.build();
            set_CS_value(manifold, 0.0);
            std::printf("%d %d", manifold->CS_value_is_known, manifold->CS_fudge_is_known);
        });
        EXPECT_EQ(child.exit_status, 0) << c.name;
        EXPECT_EQ(child.out, "1 0") << c.name;
        EXPECT_EQ(child.err, "") << c.name;
    }
}
