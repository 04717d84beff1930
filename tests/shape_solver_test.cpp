// The shape-parameter solver: the complete structures of the figure-eight
// knot complement, its sister, a two-cusped manifold and the Gieseking
// manifold, Dehn fillings of the figure-eight knot complement against known
// volumes and core lengths, the steps of the Newton loop, and the
// triangulations the solver refuses.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "hyperbolic_structure.h"
#include "core_geodesics.h"
#include "find_cusp.h"
#include "interface.h"
#include "holonomy.h"
#include "identify_solution_type.h"
#include "orient.h"
#include "volume.h"
#include "simplify_triangulation.h"
#include "dedup_forms.h"
#include "triangulations.h"
#include "lists.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "lists.h"
#include "shape_pipeline.h"
#include "shape_support.h"
#include "tolerances.h"

using namespace hyperbolic_structure_steps;

namespace {
const double pi = 3.141592653589793;
// This number is a fixed point of z -> 1/(1 - z): 1 - z is 0.5 - 0.866i, whose inverse is 0.5 +
// 0.866i again. A regular ideal tetrahedron therefore has it as all three of its edge parameters,
// and its modulus is 1, so its logarithm has real part 0.
const Complex regular = {0.5, 0.8660254037844386};

// The tests read solution types and cusp fields straight after this call, so the manifold has to
// come back already solved. The caller frees it.
Triangulation *solved_gieseking()
{
    Triangulation *manifold = as_imported(new_gieseking());
    return manifold;
}

Triangulation *solved_figure_eight()
{
    return solved_fixture("F1.tri");
}

// Sets the coefficients and solves nothing: the filled shapes stay as they were until
// do_Dehn_filling runs. Clearing is_complete belongs with setting m and l, since
// verify_coefficients refuses a complete cusp that holds a nonzero pair.
void fill(Cusp *cusp, double m, double l)
{
    cusp->is_complete = FALSE;
    cusp->m = m;
    cusp->l = l;
}

// No edge class or cusp holds an equation row.
void expect_no_rows(Triangulation *manifold, const std::string &name)
{
    // The equation pointers lead into rows that exist only while a solve runs, so one left set
    // afterwards would dangle. The complex and the real pointers are both checked, whichever form
    // of the equations the solve used.
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        EXPECT_EQ(edge->complex_edge_equation, nullptr) << name;
        EXPECT_EQ(edge->real_edge_equation_re, nullptr) << name;
        EXPECT_EQ(edge->real_edge_equation_im, nullptr) << name;
    }
    for (Cusp *cusp : all_cusps(manifold)) {
        EXPECT_EQ(cusp->complex_cusp_equation, nullptr) << name;
        EXPECT_EQ(cusp->real_cusp_equation_re, nullptr) << name;
        EXPECT_EQ(cusp->real_cusp_equation_im, nullptr) << name;
    }
}

// Some edge parameter of the tetrahedron equals z.
bool has_parameter(Tetrahedron *tet, FillingStatus h, Complex z, double tolerance)
{
    // A tetrahedron's three edge parameters are z, 1/(1 - z) and (z - 1)/z, and which of them
    // stands at index 0 depends on how its vertices are numbered. Looking at all three makes the
    // check independent of that numbering.
    for (int k = 0; k < 3; k++)
        if (complex_modulus(complex_minus(tet->shape[h]->cwl[ultimate][k].rect, z)) < tolerance)
            return true;
    return false;
}

// One known answer. The tolerance covers the volume and, in KnownStructures, also the parameters,
// holonomies and edge sums; the cusp moduli are held to separate tolerances. An empty moduli list
// makes the retriangulation test pass over the entry.
struct KnownStructure {
    const char *name;
    std::function<Triangulation *()> build;
    double volume, tolerance;
    Complex parameter;              // an edge parameter every tetrahedron has
    std::vector<Complex> moduli;    // by cusp index; none when not oriented
};

const std::vector<KnownStructure> &known_structures()
{
    // The volumes fit the parameters. A regular ideal tetrahedron has volume 1.01494..., which is
    // the Gieseking manifold's, and two of them give 2.02988.... A tetrahedron of parameter i has
    // volume 0.91596..., and four of those give 3.66386....
    static const std::vector<KnownStructure> structures = {
        {"figure-eight knot complement", solved_figure_eight, 2.029883212819307, 1e-12, regular,
         {{0.0, 3.4641016151377544}}},
        {"its sister", [] { return solved_fixture("two_regular_ideal.tri"); }, 2.029883212819307, 1e-12, regular,
         {{0.5, 0.8660254037844386}}},
        {"two cusps", [] { return solved_text(oct2_text); }, 3.663862376708876, 1e-11, {0.0, 1.0},
         {{0.0, 2.0}, {0.0, 2.0}}},
        {"Gieseking", solved_gieseking, 1.0149416064096536, 1e-12, regular, {}},
    };
    return structures;
}
}  // namespace

TEST(FindCompleteHyperbolicStructure, KnownStructures)
{
    for (const KnownStructure &s : known_structures()) {
        // Taken before the build, so that the comparison after free_triangulation covers the whole
        // life of the manifold: whatever the build, the solve, the volume and the cusp queries
        // allocate has to be released by then.
        int start = malloc_calls();
        Triangulation *manifold = s.build();
        ASSERT_NE(manifold, nullptr) << s.name;

        EXPECT_EQ(manifold->solution_type[complete], solution_geometric) << s.name;
        EXPECT_EQ(manifold->solution_type[filled], solution_geometric) << s.name;
        EXPECT_NEAR(volume(manifold, nullptr), s.volume, s.tolerance) << s.name;
        for (Tetrahedron *tet : all_tetrahedra(manifold)) {
            EXPECT_TRUE(has_parameter(tet, complete, s.parameter, s.tolerance)) << s.name;
            EXPECT_TRUE(has_parameter(tet, filled, s.parameter, s.tolerance)) << s.name;
        }

        // Both holonomies vanish (the equations impose only the meridian's)
        // and every edge sum is 2 pi i.
        for (Cusp *cusp : all_cusps(manifold)) {
            EXPECT_EQ(cusp->is_complete, TRUE) << s.name;
            for (int c = M; c <= L; c++)
                EXPECT_LT(complex_modulus(cusp->holonomy[ultimate][c]), s.tolerance) << s.name << " curve " << c;
        }
        // The sum is one of logarithms, which says more than that the parameters round the edge
        // multiply to 1: a total angle of 4 pi would give that product too, but the tetrahedra
        // would then wrap twice round the edge.
        for (EdgeClass *edge : all_edge_classes(manifold)) {
            EXPECT_NEAR(edge->edge_angle_sum.real, 0.0, s.tolerance) << s.name;
            EXPECT_NEAR(edge->edge_angle_sum.imag, 2 * pi, s.tolerance) << s.name;
        }
        expect_no_rows(manifold, s.name);

        // The loop runs over the expected moduli and not over the cusps, so the Gieseking
        // manifold, whose list is empty, skips it. The index k is passed on as the cusp index, so
        // the order within each list matters.
        for (size_t k = 0; k < s.moduli.size(); k++) {
            Complex modulus;
            int precision;
            get_cusp_info(manifold, static_cast<int>(k), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &precision, nullptr, &modulus, nullptr);
            EXPECT_NEAR(modulus.real, s.moduli[k].real, known_value_tolerance) << s.name << " cusp " << k;
            EXPECT_NEAR(modulus.imag, s.moduli[k].imag, known_value_tolerance) << s.name << " cusp " << k;
            EXPECT_GE(precision, 10) << s.name;
        }

        free_triangulation(manifold);
        EXPECT_EQ(malloc_calls(), start) << s.name;
    }
}

TEST(FindCompleteHyperbolicStructure, TheRealFormGivesTheSameStructure)
{
    // The builder's argument says whether to orient. Left unoriented, the manifold has
    // orientability_unknown and is solved through the real equations, two real unknowns for each
    // complex one, where the oriented one uses the complex equations.
    struct Case {
        const char *name;
        std::function<Triangulation *(Boolean)> build;
    };
    const Case cases[] = {
        {"figure-eight knot complement", [](Boolean orient_it) { return solved_fixture("F1.tri", orient_it); }},
        {"two cusps", [](Boolean orient_it) { return solved_text(oct2_text, orient_it); }},
    };
    for (const Case &c : cases) {
        Triangulation *oriented_one = c.build(TRUE);
        Triangulation *unoriented = c.build(FALSE);
        ASSERT_EQ(unoriented->orientability, orientability_unknown);
        EXPECT_EQ(unoriented->solution_type[complete], solution_geometric) << c.name;
        EXPECT_NEAR(volume(unoriented, nullptr), volume(oriented_one, nullptr), known_value_tolerance) << c.name;
        // The two lists are walked in step, pairing tetrahedra by position and parameters by
        // index. Only the first list is tested for its end, which relies on both manifolds having
        // the same number of tetrahedra, as they do when read from the same source.
        for (Tetrahedron *a = oriented_one->tet_list_begin.next, *b = unoriented->tet_list_begin.next;
             a != &oriented_one->tet_list_end; a = a->next, b = b->next)
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(a->shape[complete]->cwl[ultimate][k].rect.real, b->shape[complete]->cwl[ultimate][k].rect.real, conditioned_solve_tolerance);
                EXPECT_NEAR(a->shape[complete]->cwl[ultimate][k].rect.imag, b->shape[complete]->cwl[ultimate][k].rect.imag, conditioned_solve_tolerance);
            }
        expect_no_rows(unoriented, c.name);
        free_triangulation(oriented_one);
        free_triangulation(unoriented);
    }
}

TEST(FindCompleteHyperbolicStructure, EveryCuspGetsItsFillingBack)
{
    Triangulation *manifold = as_imported(read_triangulation_text(oct2_text));
    Cusp *cusp0 = find_cusp(manifold, 0);
    Cusp *cusp1 = find_cusp(manifold, 1);
    // The complete structure is solved as if no cusp were filled, so this filling has to be put
    // aside for the solve and restored after it. Cusp 0 stays complete throughout, which shows
    // that the restoring does not mark every cusp as filled.
    fill(cusp1, 3.0, -2.0);

    EXPECT_EQ(find_complete_hyperbolic_structure(manifold), solution_geometric);
    EXPECT_EQ(cusp0->is_complete, TRUE);
    EXPECT_EQ(cusp0->m, 0.0);
    EXPECT_EQ(cusp1->is_complete, FALSE);
    EXPECT_EQ(cusp1->m, 3.0);
    EXPECT_EQ(cusp1->l, -2.0);
    // The filled structure equals the complete one until it is solved anew.
    EXPECT_EQ(manifold->solution_type[filled], solution_geometric);
    // Compared exactly, with no tolerance: copied doubles are identical, whereas a second solve
    // could differ in the last digits.
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(tet->shape[filled]->cwl[ultimate][k].rect.real, tet->shape[complete]->cwl[ultimate][k].rect.real);
    free_triangulation(manifold);
}

TEST(DoDehnFilling, FillingsOfTheFigureEightKnotComplement)
{
    struct Case {
        double m, l, volume, core_length;
    };
    const Case cases[] = {
        {5, 1, 0.981368828892, 0.721568366314},  {6, 1, 1.284485300468, 0.480311803385},
        {7, 1, 1.463776644927, 0.356645033638},  {10, 1, 1.730337923741, 0.186208922830},
        {1, 2, 1.398508884151, 0.366130702346},  {3, 2, 1.440699006727, 0.361521576120},
        {5, 2, 1.529477329430, 0.335975531076},
    };
    // One manifold serves all fourteen fillings. The remove_Dehn_fillings at the end of each pass
    // puts the complete shapes back into the filled structure, so each filling starts its Newton
    // iteration from the same place and not from the previous filling's shapes.
    Triangulation *manifold = solved_figure_eight();
    Cusp *cusp = first_cusp(manifold);
    for (const Case &c : cases)
        for (double sign : {1.0, -1.0}) {
            // (m, l) and (m, -l) are mirror images: the same volume and length.
            fill(cusp, c.m, sign * c.l);
            EXPECT_EQ(do_Dehn_filling(manifold), solution_geometric) << c.m << " " << sign * c.l;
            EXPECT_EQ(manifold->solution_type[complete], solution_geometric);
            int precision;
            EXPECT_NEAR(volume(manifold, &precision), c.volume, coarse_solve_tolerance) << c.m << " " << sign * c.l;
            EXPECT_GE(precision, 8);
            int singularity_index;
            Complex length;
            core_geodesic(manifold, 0, &singularity_index, &length, &precision);
            // The coefficient pairs in the table are coprime, so the filling gives a manifold with
            // no cone angle along the core and the index is 1. A pair with a common factor, such
            // as (4, 2), would have index 2.
            EXPECT_EQ(singularity_index, 1);
            EXPECT_NEAR(length.real, c.core_length, coarse_solve_tolerance) << c.m << " " << sign * c.l;
            // A filled cusp has no shape in the filled structure.
            EXPECT_EQ(cusp->cusp_shape[filled].real, 0.0);
            EXPECT_EQ(cusp->shape_precision[filled], 0);
            expect_no_rows(manifold, "filled");
            EXPECT_EQ(remove_Dehn_fillings(manifold), solution_geometric);
        }
    free_triangulation(manifold);
}

TEST(DoDehnFilling, ExceptionalSlopesAreNeverGeometric)
{
    // These are the ten exceptional slopes of the figure-eight knot complement: 1/0, 0 and plus or
    // minus 1 to 4. Filling along any of them gives a manifold with no hyperbolic structure, so a
    // geometric solution here would be false.
    const double slopes[][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}, {2, 1}, {-2, 1}, {3, 1}, {-3, 1}, {4, 1}, {-4, 1}};
    Triangulation *manifold = solved_figure_eight();
    for (const auto &slope : slopes) {
        fill(first_cusp(manifold), slope[0], slope[1]);
        SolutionType type = do_Dehn_filling(manifold);
        EXPECT_NE(type, solution_geometric) << slope[0] << " " << slope[1];
        // solution_none would mean that no solve had taken place, which the first check alone
        // would let pass.
        EXPECT_NE(type, solution_none) << slope[0] << " " << slope[1];
        // Needed before the next slope: the shapes left by an exceptional filling can be flat or
        // nearly degenerate, and the next solve would start from them.
        remove_Dehn_fillings(manifold);
    }
    free_triangulation(manifold);
}

TEST(DoDehnFilling, FlatSolutionsWithIntegralCoefficientsAreMadeReal)
{
    // The slope 0 of the figure-eight knot complement is flat.
    Triangulation *manifold = solved_figure_eight();
    fill(first_cusp(manifold), 0, 1);
    ASSERT_EQ(do_Dehn_filling(manifold), solution_flat);
    // Both iterates are looked at, so making only the latest one real would fail.
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int u = ultimate; u <= penultimate; u++)
            for (int k = 0; k < 3; k++) {
                ComplexWithLog cwl = tet->shape[filled]->cwl[u][k];
                EXPECT_EQ(cwl.rect.imag, 0.0);
                // The argument is the multiple of pi nearest the old one.
                double turns = cwl.log.imag / pi;
                // The rectangular form has to be exactly real, but the logarithm is checked within
                // a tolerance because dividing by a rounded pi need not give a whole number. For a
                // negative parameter turns is near an odd number such as 1, and for a positive one
                // near an even number such as 0.
                EXPECT_NEAR(turns, std::round(turns), rounding_tolerance);
            }
    free_triangulation(manifold);
}

TEST(RemoveDehnFillings, GivesTheCompleteStructureBack)
{
    Triangulation *manifold = solved_figure_eight();
    fill(first_cusp(manifold), 5, 1);
    do_Dehn_filling(manifold);
    // Establishes that the filling took effect. Without it the checks below could pass on a
    // manifold that had kept its complete structure all along.
    ASSERT_NEAR(volume(manifold, nullptr), 0.981368828892, coarse_solve_tolerance);
    EXPECT_EQ(remove_Dehn_fillings(manifold), solution_geometric);
    EXPECT_NEAR(volume(manifold, nullptr), 2.029883212819307, known_value_tolerance);
    // The coefficients have to return to 0 together with the flag: a cusp marked complete that
    // still held (5, 1) would be refused by verify_coefficients at the next solve.
    EXPECT_EQ(first_cusp(manifold)->is_complete, TRUE);
    EXPECT_EQ(first_cusp(manifold)->m, 0.0);
    EXPECT_EQ(first_cusp(manifold)->l, 0.0);
    free_triangulation(manifold);
}

TEST(PolishHyperbolicStructures, SolvesBothStructuresAgain)
{
    Triangulation *manifold = solved_figure_eight();
    fill(first_cusp(manifold), 5, 1);
    do_Dehn_filling(manifold);
    // Marker values, not true invariants of this manifold. One flag is TRUE and the other FALSE,
    // and the two numbers differ, so setting both flags alike or mixing up the fields would show.
    // Both numbers are exact in binary, which allows the exact comparisons below.
    manifold->CS_value_is_known = TRUE;
    manifold->CS_value[ultimate] = 0.125;
    manifold->CS_fudge_is_known = FALSE;
    manifold->CS_fudge[ultimate] = 0.375;

    polish_hyperbolic_structures(manifold);
    EXPECT_EQ(manifold->solution_type[complete], solution_geometric);
    EXPECT_EQ(manifold->solution_type[filled], solution_geometric);
    EXPECT_NEAR(volume(manifold, nullptr), 0.981368828892, coarse_solve_tolerance);
    // Solving the complete structure again needs the filling set aside, so this checks that it was
    // put back. The volume above already shows that the filled structure was solved with it.
    EXPECT_EQ(first_cusp(manifold)->m, 5.0);
    // The Chern-Simons fields are as they were.
    EXPECT_EQ(manifold->CS_value_is_known, TRUE);
    EXPECT_EQ(manifold->CS_value[ultimate], 0.125);
    EXPECT_EQ(manifold->CS_fudge_is_known, FALSE);
    EXPECT_EQ(manifold->CS_fudge[ultimate], 0.375);

    remove_Dehn_fillings(manifold);
    EXPECT_NEAR(volume(manifold, nullptr), 2.029883212819307, known_value_tolerance);
    free_triangulation(manifold);
}

TEST(DoDehnFilling, NonorientableTriangulationsKeepTheirCuspShapes)
{
    Triangulation *manifold = solved_gieseking();
    Cusp *cusp = first_cusp(manifold);
    ASSERT_EQ(cusp->topology, Klein_bottle_cusp);
    // Marker values that a solve would hardly produce, so finding them unchanged afterwards shows
    // that nothing wrote to these fields. On the oriented figure-eight knot complement the same
    // call leaves the filled shape and its precision at 0.
    cusp->cusp_shape[filled] = {0.25, 0.75};
    cusp->shape_precision[filled] = 3;
    // On a Klein bottle cusp the second coefficient must be 0, so (2, 0) gets past
    // verify_coefficients where (2, 1) would end the program.
    fill(cusp, 2, 0);
    do_Dehn_filling(manifold);
    EXPECT_EQ(cusp->cusp_shape[filled].real, 0.25);
    EXPECT_EQ(cusp->cusp_shape[filled].imag, 0.75);
    EXPECT_EQ(cusp->shape_precision[filled], 3);
    free_triangulation(manifold);
}

TEST(DoDehnFilling, AResidualThatIsNotANumberEndsAsNotFound)
{
    ChildResult child = run_in_child([] {
        // Every ordered comparison with a NaN is false, so a loop that waits for its residual to
        // fall or rise past a bound might never end. The alarm kills the child in that case, and
        // the exit status below is then not 0.
        alarm(10);
        Triangulation *manifold = solved_figure_eight();
        ComplexWithLog *cwl = tet_at(manifold, 0)->shape[filled]->cwl[ultimate];
        // One bad logarithm is enough, since adding anything to a NaN gives a NaN: it spreads to
        // each sum that includes this parameter, and from there to the residual.
        cwl[0].log.real = std::numeric_limits<double>::quiet_NaN();
        std::printf("%d", do_Dehn_filling(manifold));
        expect_no_rows(manifold, "after a failed solve");
    });
    EXPECT_EQ(child.exit_status, 0);
    EXPECT_EQ(child.out, std::to_string(solution_not_found));
}

TEST(VerifyCoefficients, LegalAndIllegalFillings)
{
    struct Case {
        const char *name;
        CuspTopology topology;
        Boolean is_complete;
        double m, l;
        Boolean legal;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A filled pair need not be whole or coprime: (2.5, 0.5) is legal. It has to be finite and not
    // (0, 0), and on a Klein bottle cusp l has to be 0. A complete cusp has to hold exactly (0,
    // 0).
    const Case cases[] = {
        {"complete", torus_cusp, TRUE, 0, 0, TRUE},
        {"complete holding (1, 0)", torus_cusp, TRUE, 1, 0, FALSE},
        {"filled (0, 0)", torus_cusp, FALSE, 0, 0, FALSE},
        {"filled (5, 1)", torus_cusp, FALSE, 5, 1, TRUE},
        {"filled (2.5, 0.5)", torus_cusp, FALSE, 2.5, 0.5, TRUE},
        {"Klein bottle (2, 0)", Klein_bottle_cusp, FALSE, 2, 0, TRUE},
        {"Klein bottle (2, 1)", Klein_bottle_cusp, FALSE, 2, 1, FALSE},
        {"filled (inf, 1)", torus_cusp, FALSE, inf, 1, FALSE},
        {"filled (1, NaN)", torus_cusp, FALSE, 1, std::numeric_limits<double>::quiet_NaN(), FALSE},
    };
    for (const Case &c : cases) {
        auto body = [&c] {
            // A triangulation with no tetrahedra and a single cusp is enough, because only the
            // cusp's flag, topology and coefficients are under test here. Calling
            // verify_coefficients directly keeps the solver's other checks from stopping the
            // program first.
            Triangulation *manifold = new_unglued_triangulation(0);
            Cusp *cusp = static_cast<Cusp *>(my_malloc(sizeof(Cusp)));
            initialize_cusp(cusp);
            cusp->topology = c.topology;
            cusp->is_complete = c.is_complete;
            cusp->m = c.m;
            cusp->l = c.l;
            insert_cusp_before(cusp, &manifold->cusp_list_end);
            verify_coefficients(manifold);
            free_triangulation(manifold);
        };
        // The legal cases run in a child as well: a coefficient wrongly refused ends the process,
        // and here that fails one case instead of stopping the whole test program.
        if (c.legal) {
            ChildResult child = run_in_child(body);
            EXPECT_EQ(child.exit_status, 0) << c.name;
        } else
            expect_fatal_error(body, "verify_coefficients", "hyperbolic_structure");
    }
}

TEST(CheckConvergence, AcceptsAtTheRulesBoundaries)
{
    // One complex row of one column; each step sets the residual.
    struct Step {
        double residual;
        Boolean accepted;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // Each step's ratio is its residual over the previous one, the first being taken over 0.01.
    // With 1000, 0.05, 0.04 the second ratio is 5e-5, below 1e-4, so convergence counts as
    // quadratic, and the third, 0.8, is above 0.5 and accepts. With 1, 1e-4, 0.9e-4 the second
    // ratio only equals 1e-4, so the 0.9 that follows accepts nothing.
    const std::vector<Case> cases = {
        {"exactly 0 at once", {{0.0, TRUE}}},
        {"first check from 0.01: below it, falling", {{0.005, FALSE}}},
        {"below 0.01, then rising", {{0.005, FALSE}, {0.006, TRUE}}},
        {"below 0.01, level", {{0.005, FALSE}, {0.005, FALSE}}},
        {"above 0.01, rising", {{0.5, FALSE}, {0.6, FALSE}}},
        {"quadratic, then a ratio above 0.5 above 0.01", {{1000.0, FALSE}, {0.05, FALSE}, {0.04, TRUE}}},
        {"quadratic, then a ratio of exactly 0.5", {{1000.0, FALSE}, {0.05, FALSE}, {0.025, FALSE}}},
        {"a ratio of exactly 1e-4 is not quadratic", {{1.0, FALSE}, {1e-4, FALSE}, {0.9e-4, FALSE}}},
    };
    for (const Case &c : cases) {
        // The first entry is the coefficient and the last is the right-hand side, from which the
        // residual is computed. The coefficient 1 stays put, so a distance that included it would
        // come out wrong at every step.
        Complex row[2] = {{1.0, 0.0}, {0.0, 0.0}};
        Complex *rows[1] = {row};
        // The three values carry over from step to step, as they do in the Newton loop, and so are
        // reset for each case. The starting distance 0.01 is the one the loop uses.
        double distance = 0.01;
        Boolean quadratic = FALSE;
        double ratio = 0.0;
        for (size_t k = 0; k < c.steps.size(); k++) {
            // Since 0.36 + 0.64 = 1, the entry's modulus is the wanted residual, while neither its
            // real nor its imaginary part alone equals it.
            row[1] = {0.6 * c.steps[k].residual, 0.8 * c.steps[k].residual};
            Boolean accepted = check_convergence(oriented, rows, nullptr, 1, 1, &distance, &quadratic, &ratio);
            EXPECT_EQ(accepted, c.steps[k].accepted) << c.name << ", step " << k;
            // The tolerance is relative to the residual. For the residual 0 it is 0 too, so the
            // distance must then be exactly 0.
            EXPECT_NEAR(distance, c.steps[k].residual, rounding_tolerance * c.steps[k].residual) << c.name;
        }
    }

    // The real form sums the squares of the last entries.
    double row0[3] = {1, 2, 3e-3}, row1[3] = {4, 5, 4e-3};
    // The last entries 3e-3 and 4e-3 give a distance of 5e-3, and over the starting 0.01 that is a
    // ratio of 0.5. The entries 1, 2, 4 and 5 are coefficients and must not count.
    double *rows[2] = {row0, row1};
    double distance = 0.01;
    Boolean quadratic = FALSE;
    double ratio;
    EXPECT_EQ(check_convergence(nonorientable, nullptr, rows, 2, 2, &distance, &quadratic, &ratio), FALSE);
    EXPECT_NEAR(distance, 5e-3, rounding_tolerance * 1e-3);  // about one unit in the last place of 5e-3
    EXPECT_NEAR(ratio, 0.5, rounding_tolerance);
    EXPECT_EQ(compute_distance_real(rows, 2, 2), distance);
}

TEST(ChooseCoordinateSystem, ByTheLatestFilledShape)
{
    struct Case {
        Complex z0;
        int coordinate_system;
    };
    // For z0 = 0.5 + 0.5i the modulus is 0.707, and z1 = 1/(1 - z0) = 1 + i has modulus 1.414, so
    // the logarithms have the two signs that select system 2. For 2 + i the modulus is 2.236, so
    // that rule does not apply and the real part 2 selects system 1. For -1 + i neither rule
    // applies, which leaves 0.
    const Case cases[] = {
        {{0.5, 0.5}, 2},   // log |z0| < 0 and log |z1| > 0
        {{2.0, 1.0}, 1},   // Re z0 > 0.5
        {{-1.0, 1.0}, 0},
        {regular, 0},      // log |z0| is exactly 0 and Re z0 exactly 0.5
    };
    for (const Case &c : cases) {
        Triangulation *manifold = new_unglued_triangulation(1);
        Tetrahedron *tet = tet_at(manifold, 0);
        set_tet_shapes(tet, c.z0);
        // The regular case sits exactly on both boundaries, and a logarithm computed from the
        // rounded coordinates could land slightly to one side of 0. The constant's own logarithm
        // is put in its place.
        if (c.z0.real == regular.real && c.z0.imag == regular.imag)
            tet->shape[filled]->cwl[ultimate][0] = regular_shape;
        choose_coordinate_system(manifold);
        EXPECT_EQ(tet->coordinate_system, c.coordinate_system) << c.z0.real << " " << c.z0.imag;
        free_triangulation(manifold);
    }
}

TEST(InitializeTetShapes, RegularShapesWithBothIteratesOnAllocation)
{
    Triangulation *manifold = read_fixture("F1.tri");
    Tetrahedron *tet1 = tet_at(manifold, 1);
    set_tet_shapes(tet1, {0.3, 0.4});
    // Tetrahedron 1 stands for one that was solved before: it has shapes and a history of
    // inversions. The node comes from my_malloc because it is left to initialize_tet_shapes to
    // dispose of, and the test checks below that the list is empty afterwards.
    tet1->shape_history[filled] = static_cast<ShapeInversion *>(my_malloc(sizeof(ShapeInversion)));
    tet1->shape_history[filled]->wide_angle = 1;
    tet1->shape_history[filled]->next = nullptr;

    initialize_tet_shapes(manifold);
    for (int h = complete; h <= filled; h++)
        for (int k = 0; k < 3; k++) {
            // A new shape gets the regular shape in both iterates.
            ComplexWithLog fresh = tet_at(manifold, 0)->shape[h]->cwl[penultimate][k];
            EXPECT_EQ(fresh.rect.imag, regular_shape.rect.imag);
            EXPECT_EQ(fresh.log.imag, regular_shape.log.imag);
            EXPECT_EQ(tet_at(manifold, 0)->shape[h]->cwl[ultimate][k].rect.real, 0.5);
            // An old one keeps its previous iterate.
            EXPECT_EQ(tet1->shape[h]->cwl[ultimate][k].log.imag, 1.0471975511965979);
            // The shape 0.3 + 0.4i has parameters with imaginary parts 0.4, about 0.615 and 1.6,
            // none of which is the regular 0.866, so the comparison tells old from regular at each
            // k.
            EXPECT_NE(tet1->shape[h]->cwl[penultimate][k].rect.imag, regular_shape.rect.imag);
        }
    EXPECT_EQ(tet1->shape_history[filled], nullptr);
    free_triangulation(manifold);
}

TEST(FindCompleteHyperbolicStructure, RefusesWhatTheEquationsDoNotCover)
{
    struct Case {
        const char *name;
        std::function<void(Triangulation *)> spoil;
    };
    // Each entry breaks one assumption of a sound two-cusped triangulation. Where the count is
    // lowered to one cusp, the second cusp's index is set to 0 so that it stays within the smaller
    // range. The NaN order matters because it is neither below a lower bound nor above an upper
    // one, so a check that only rejects values outside the bounds would let it through.
    const Case cases[] = {
        {"a finite vertex", [](Triangulation *m) { first_cusp(m)->is_finite = TRUE; }},
        {"a negative cusp index", [](Triangulation *m) { first_cusp(m)->index = -1; }},
        {"a cusp index beyond the count", [](Triangulation *m) { first_cusp(m)->index = 2; }},
        {"two cusps of one index", [](Triangulation *m) { first_cusp(m)->next->index = first_cusp(m)->index; }},
        {"more cusps than counted", [](Triangulation *m) { m->num_cusps = 1; first_cusp(m)->next->index = 0; }},
        {"a cusp without curves", [](Triangulation *m) { first_cusp(m)->topology = cusp_topology_unknown; }},
        {"an orbifold cusp", [](Triangulation *m) { first_cusp(m)->topology = orbifold_cusp_2; }},
        {"cone order 7", [](Triangulation *m) { edge_class_at(m, 1)->singular_order = 7.0; }},
        {"cone order -1", [](Triangulation *m) { edge_class_at(m, 1)->singular_order = -1.0; }},
        {"cone order NaN", [](Triangulation *m) { edge_class_at(m, 0)->singular_order = std::nan(""); }},
        {"fewer tetrahedra counted", [](Triangulation *m) { m->num_tetrahedra--; }},
        {"more edge classes than tetrahedra",
         [](Triangulation *m) {
             EdgeClass *extra = static_cast<EdgeClass *>(my_malloc(sizeof(EdgeClass)));
             initialize_edge_class(extra);
             insert_edge_class_before(extra, &m->edge_list_end);
         }},
    };
    for (const Case &c : cases)
        for (int entry = 0; entry < 2; entry++)
            expect_fatal_error(
                [&c, entry] {
                    // Solved first and spoiled afterwards, so each entry point meets a manifold
                    // that already has shapes and solution types. Both entry points are tried
                    // because either can be called on a triangulation changed since its last
                    // solve.
                    Triangulation *manifold = solved_text(oct2_text);
                    c.spoil(manifold);
                    if (entry == 0)
                        find_complete_hyperbolic_structure(manifold);
                    else
                        do_Dehn_filling(manifold);
                },
                "verify_triangulation", "hyperbolic_structure");

    // The cone orders 0 to 6, fractional ones included, are accepted.
    Triangulation *manifold = solved_text(oct2_text);
    // Cut to whole numbers toward zero, 6.9 becomes 6 and -0.5 becomes 0, both within 0 to 6,
    // while the refused 7.0 and -1.0 stay outside. What kind of solution results does not matter
    // here, only that a solve took place.
    edge_class_at(manifold, 1)->singular_order = 6.9;
    edge_class_at(manifold, 3)->singular_order = 0.0;
    edge_class_at(manifold, 0)->singular_order = -0.5;
    EXPECT_NE(find_complete_hyperbolic_structure(manifold), solution_none);
    free_triangulation(manifold);
}

TEST(DoDehnFilling, RefusesTetrahedraWithoutShapes)
{
    struct Case {
        const char *name;
        std::function<void(Triangulation *)> call;
    };
    const Case cases[] = {
        {"do_Dehn_filling", [](Triangulation *m) { do_Dehn_filling(m); }},
        {"remove_Dehn_fillings", [](Triangulation *m) { remove_Dehn_fillings(m); }},
        {"copy_solution", [](Triangulation *m) { copy_solution(m, complete, filled); }},
    };
    for (const Case &c : cases)
        expect_fatal_error(
            [&c] {
                // Solution types as the orbifold solver leaves them: set,
                // with no shapes.
                Triangulation *manifold = solved_figure_eight();
                // Only one shape of one tetrahedron is removed, so a check that looks at the first
                // tetrahedron alone, or at the solution types, would miss it. The pointer is
                // cleared after the free so that the gap can be seen as a null.
                my_free(tet_at(manifold, 1)->shape[filled]);
                tet_at(manifold, 1)->shape[filled] = nullptr;
                c.call(manifold);
            },
            "verify_triangulation", "hyperbolic_structure");
}

TEST(PolishHyperbolicStructures, NeedsASolutionWithShapes)
{
    expect_fatal_error(
        [] {
            Triangulation *manifold = read_fixture("F1.tri");
            polish_hyperbolic_structures(manifold);
        },
        "polish_hyperbolic_structures", "polish_hyperbolic_structures");
    // Here the solution types claim a geometric solution although no shapes were ever computed, so
    // looking at the types is not enough. As in the case before, the error has to come from
    // polish_hyperbolic_structures itself, ahead of the solver's own checks.
    expect_fatal_error(
        [] {
            Triangulation *manifold = read_fixture("F1.tri");
            manifold->solution_type[complete] = solution_geometric;
            manifold->solution_type[filled] = solution_geometric;
            polish_hyperbolic_structures(manifold);
        },
        "polish_hyperbolic_structures", "polish_hyperbolic_structures");
}

TEST(FindCompleteHyperbolicStructure, ASystemBeyondPhysicalMemoryIsOutOfMemory)
{
    // Copies of the figure-eight knot complement, T tetrahedra in all, whose
    // real equations (orientation unknown: 3T rows of 2T + 1 doubles, about
    // 48 T^2 bytes) take about four times the machine's physical memory.
    double memory = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
    ASSERT_GT(memory, 0.0);
    // Solves 48 T^2 = 4 * memory for T and halves it, as each copy has two tetrahedra. With 12e9
    // bytes, T is the square root of 1e9, about 31623, which gives 15812 copies and 31624
    // tetrahedra.
    const int copies = static_cast<int>(std::ceil(std::sqrt(4.0 * memory / 48.0) / 2.0));
    ChildResult child = run_in_child([copies] {
        alarm(120);
        std::string text = "% ulk\nmany figure-eights\n";
        char line[160];
        for (int k = 0; k < copies; k++) {
            // Copy k uses the one-based tetrahedron numbers 2k + 1 and 2k + 2: 1 and 2 for the
            // first copy, 3 and 4 for the next. Its two lines name no other tetrahedra, so the
            // copies are not glued to each other.
            int a = 2 * k + 1, b = 2 * k + 2;
            std::snprintf(line, sizeof line, "%s%d 0 1.000 %duv %dxw %dvw %dvu %dwx %dux\n", k == 0 ? "" : " ",
                          2 * k + 1, a, b, a, b, a, b);
            text += line;
            std::snprintf(line, sizeof line, " %d 0 1.000 %duw %dvw %dvx %dwu %dxu %dxv\n", 2 * k + 2, a, b, a, b, a,
                          b);
            text += line;
        }
        Triangulation *manifold = read_triangulation_text(text);
        if (manifold == nullptr)
            return;
        // Every cusp taken as a torus: the guard comes before any curve is read.
        for (Cusp *cusp : all_cusps(manifold))
            cusp->topology = torus_cusp;
        // At the exit, the blocks allocated since: the two shapes of every
        // tetrahedron and the three arrays of saved fillings, but no row.
        static int blocks_before;
        // Static, so that the exit handler can use it without a capture: std::atexit takes a plain
        // function pointer, and only a lambda that captures nothing converts to one.
        blocks_before = malloc_calls();
        // Running out of memory ends the child through exit, so code after the solver call is
        // never reached and the count has to be printed from a handler. Registering it just before
        // the solve keeps the blocks of the triangulation itself out of the count.
        std::atexit([] { std::printf("%d", malloc_calls() - blocks_before); });
        find_complete_hyperbolic_structure(manifold);
        // Reached only if the solve returns, in which case this word spoils the output that the
        // parent compares.
        std::printf("solved ");
    });
    EXPECT_EQ(child.exit_status, 2);
    EXPECT_EQ(child.err, "out of memory\n");
    // There are 2 * copies tetrahedra with two shapes each, and three arrays besides. For 15812
    // copies that makes 63251. One more block would mean that the solver had begun to allocate
    // rows before finding that they cannot fit.
    EXPECT_EQ(child.out, std::to_string(2 * 2 * copies + 3));
}

TEST(FindCompleteHyperbolicStructure, ARandomRetriangulationKeepsVolumeAndModuli)
{
    for (const KnownStructure &s : known_structures()) {
        if (s.moduli.empty())
            continue;
        // Built once and retriangulated twenty times in a row, so the changes accumulate and each
        // round starts from the triangulation the previous one left.
        Triangulation *manifold = s.build();
        for (int round = 0; round < 20; round++) {
            randomize_triangulation(manifold);
            ASSERT_EQ(resolve_after_retriangulation(manifold), solution_geometric) << s.name << ", round " << round;
            // A modulus depends on the orientation, so comparing it with the known value makes
            // sense only while the manifold stays oriented.
            ASSERT_EQ(manifold->orientability, oriented);
            EXPECT_NEAR(volume(manifold, nullptr), s.volume, s.tolerance) << s.name << ", round " << round;
            for (size_t k = 0; k < s.moduli.size(); k++) {
                Complex modulus;
                get_cusp_info(manifold, static_cast<int>(k), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, &modulus, nullptr);
                EXPECT_NEAR(modulus.real, s.moduli[k].real, conditioned_solve_tolerance) << s.name << ", round " << round;
                EXPECT_NEAR(modulus.imag, s.moduli[k].imag, conditioned_solve_tolerance) << s.name << ", round " << round;
            }
        }
        free_triangulation(manifold);
    }
}

TEST(PolishHyperbolicStructures, AfterDedupsSimplificationTheStructureComesBack)
{
    // dedup's simplification keeps the solution, the moves carrying the
    // shapes; the shared one clears it.
    // Grown by 2-3 moves, the figure-eight knot complement has a solution
    // with some tetrahedra negatively oriented.
    Triangulation *manifold = grown_fixture("F1.tri", 8, 9);
    ASSERT_EQ(manifold->solution_type[complete], solution_nongeometric);
    ASSERT_NEAR(volume(manifold, nullptr), 2.029883212819307, known_value_tolerance);
    int tetrahedra_before = manifold->num_tetrahedra;
    ASSERT_GT(tetrahedra_before, 4);

    {
        // The inner block bounds the lifetime of this object, so dedup's forms apply to this one
        // simplification. The second call to basic_simplification further down runs outside it and
        // clears the solution instead.
        FormsScope forms(&dedup_forms);
        basic_simplification(manifold);
    }
    EXPECT_EQ(manifold->solution_type[complete], solution_nongeometric);
    EXPECT_EQ(manifold->solution_type[filled], solution_nongeometric);
    EXPECT_EQ(every_tetrahedron_has_shapes(manifold), TRUE);
    EXPECT_NEAR(volume(manifold, nullptr), 2.029883212819307, coarse_solve_tolerance);
    EXPECT_LT(manifold->num_tetrahedra, tetrahedra_before);

    polish_hyperbolic_structures(manifold);
    // The simplified triangulation may still have negatively oriented tetrahedra, so no particular
    // type is demanded. The volume and the cusp modulus show that the structure is the right one.
    EXPECT_NE(manifold->solution_type[complete], solution_none);
    EXPECT_NE(manifold->solution_type[complete], solution_not_found);
    EXPECT_NEAR(volume(manifold, nullptr), 2.029883212819307, known_value_tolerance);
    Complex modulus;
    get_cusp_info(manifold, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &modulus,
                  nullptr);
    EXPECT_NEAR(modulus.imag, 3.4641016151377544, conditioned_solve_tolerance);

    basic_simplification(manifold);
    EXPECT_EQ(manifold->solution_type[complete], solution_none);
    EXPECT_EQ(manifold->solution_type[filled], solution_none);
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        EXPECT_EQ(tet->shape[complete], nullptr);
        EXPECT_EQ(tet->shape[filled], nullptr);
    }
    free_triangulation(manifold);
}

namespace {
// The Newton loop of do_Dehn_filling, run on the filled structure's current
// shapes with its starting state.
NewtonLoop newton_loop_from_here(Triangulation *manifold)
{
    // The order matters: the tetrahedra are numbered and the holonomies computed from the current
    // shapes before the rows are allocated and the loop entered. No shapes are reset, so the
    // iteration starts from whatever the filled structure holds.
    number_the_tetrahedra(manifold);
    compute_holonomies(manifold);
    Complex **complex_rows;
    double **real_rows;
    int num_rows, num_columns;
    allocate_equations(manifold, &complex_rows, &real_rows, &num_rows, &num_columns);
    // One complex number for each tetrahedron is enough for both forms of the equations, since the
    // real form has two real unknowns per tetrahedron.
    std::vector<Complex> delta(manifold->num_tetrahedra);
    // The values are given by position, so they have to follow the order of the structure's
    // fields. The distance starts at 0.01, which makes the first step's ratio its residual divided
    // by 0.01.
    NewtonLoop loop = {0.01, FALSE, 0.0, 0, FALSE, FALSE, result_ok};
    run_newton_loop(manifold, complex_rows, real_rows, num_rows, num_columns, delta.data(), &loop);
    free_equations(manifold, complex_rows, real_rows, num_rows);
    return loop;
}
}  // namespace

TEST(NewtonLoop, ExitsInOrder)
{
    // Cone orders 2 on both edges ask for angle sums of pi where the two
    // tetrahedra have 4 pi between them: the residual stops falling, and the
    // loop ends after 102 steps, not 101 or 100.
    Triangulation *manifold = solved_figure_eight();
    // A cone order n asks for an angle sum of 2 pi / n, so the two edges ask for 2 pi in all. The
    // three dihedral angles of an ideal tetrahedron add up to pi and each occurs on two opposite
    // edges, so two tetrahedra always supply 4 pi.
    edge_class_at(manifold, 0)->singular_order = 2.0;
    edge_class_at(manifold, 1)->singular_order = 2.0;
    NewtonLoop loop = newton_loop_from_here(manifold);
    EXPECT_EQ(loop.iterations, 102);
    EXPECT_EQ(loop.iteration_limit_exceeded, TRUE);
    EXPECT_EQ(loop.solution_was_found, FALSE);
    EXPECT_GE(loop.distance_ratio, 1.0);
    EXPECT_EQ(do_Dehn_filling(manifold), solution_not_found);
    free_triangulation(manifold);

    // The exceptional slope 4 degenerates: accepted only after more than ten
    // steps whose residual no longer falls much.
    manifold = solved_figure_eight();
    fill(first_cusp(manifold), 4, 1);
    loop = newton_loop_from_here(manifold);
    EXPECT_EQ(loop.solution_was_found, TRUE);
    EXPECT_GT(loop.iterations, 10);
    EXPECT_GT(loop.distance_ratio, 0.9);
    // The loop reports a solution as found even when the shapes have collapsed. Finding one is
    // therefore not the same as its being usable, and degeneracy has to be tested separately.
    EXPECT_EQ(solution_is_degenerate(manifold), TRUE);
    free_triangulation(manifold);

    // A filling far from the exceptional ones converges quadratically: the
    // first rise after a fall by 1e-4 ends the loop.
    manifold = solved_figure_eight();
    fill(first_cusp(manifold), 5, 1);
    loop = newton_loop_from_here(manifold);
    EXPECT_EQ(loop.solution_was_found, TRUE);
    // The flag stays set once a ratio has dropped below 1e-4. From then on a ratio above 0.5 ends
    // the loop, which happens when rounding stops further progress, here with the residual already
    // below 1e-12.
    EXPECT_EQ(loop.convergence_is_quadratic, TRUE);
    EXPECT_LT(loop.iterations, 10);
    EXPECT_LT(loop.distance_to_solution, 1e-12);
    free_triangulation(manifold);
}
