// The accessors: names, counts, fillings, cusp shapes and moduli,
// holonomies, and the shape of one tetrahedron.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "kernel.h"
#include "interface.h"
#include "hyperbolic_structure.h"
#include "triangulations.h"
#include "lists.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "lists.h"
#include "shape_pipeline.h"
#include "shape_support.h"
#include "tolerances.h"

// Renaming has to keep the number of live blocks steady, and a triangulation without a name has to
// stay distinct from one whose name is the empty string.
TEST(TriangulationName, RenamingWithTheCurrentName)
{
    Triangulation *manifold = read_fixture("F1.tri");
    set_triangulation_name(manifold, "figure-eight");
    EXPECT_STREQ(get_triangulation_name(manifold), "figure-eight");
    // The count goes down when a block is freed, so it shows the balance across the next call: one
    // copy allocated, one old name released.
    int blocks = malloc_calls();
    // The string handed in is the name itself: it is copied before the
    // old name is freed.
    set_triangulation_name(manifold, get_triangulation_name(manifold));
    EXPECT_STREQ(get_triangulation_name(manifold), "figure-eight");
    EXPECT_EQ(malloc_calls(), blocks);
    free_triangulation(manifold);

    // A new triangulation has a null name, not an empty one, so callers must check the pointer
    // before they read it. Setting "" gives a real string of length zero.
    Triangulation *unnamed = new_unglued_triangulation(0);
    EXPECT_EQ(get_triangulation_name(unnamed), nullptr);
    set_triangulation_name(unnamed, "");
    EXPECT_STREQ(get_triangulation_name(unnamed), "");
    free_triangulation(unnamed);
}

// The counters are compared with numbers known for this triangulation or, where no number is
// spelled out, with the field they should return.
TEST(Getters, CountsAndSolutionTypes)
{
    Triangulation *manifold = solved_text(oct2_text);
    // Solving leaves the complete structure geometric. The filled type is overwritten so that the
    // two differ; with equal types, a getter reading the other slot would still pass.
    manifold->solution_type[filled] = solution_flat;
    EXPECT_EQ(get_complete_solution_type(manifold), solution_geometric);
    EXPECT_EQ(get_filled_solution_type(manifold), solution_flat);
    EXPECT_EQ(get_num_tetrahedra(manifold), 4);
    EXPECT_EQ(get_orientability(manifold), oriented);
    EXPECT_EQ(get_num_cusps(manifold), 2);
    EXPECT_EQ(get_num_or_cusps(manifold), manifold->num_or_cusps);
    EXPECT_EQ(get_num_nonor_cusps(manifold), manifold->num_nonor_cusps);
    EXPECT_EQ(get_num_generators(manifold), manifold->num_generators);

    // Valences 8, 4, 8, 4.
    EXPECT_EQ(get_num_edge_classes(manifold, 4, FALSE), 2);
    // TRUE counts the classes of at least the given valence, FALSE those of exactly that valence.
    // With valences 8, 4, 8, 4, asking for 4 gives all four with TRUE and two with FALSE.
    EXPECT_EQ(get_num_edge_classes(manifold, 4, TRUE), 4);
    EXPECT_EQ(get_num_edge_classes(manifold, 8, FALSE), 2);
    // No class has valence 5, so the 2 comes from the two classes of valence 8 and shows that the
    // bound is a minimum.
    EXPECT_EQ(get_num_edge_classes(manifold, 5, TRUE), 2);
    EXPECT_EQ(get_num_edge_classes(manifold, 6, FALSE), 0);
    free_triangulation(manifold);
}

// The result is the largest gcd(m, l) over the cusps that are filled with whole coefficients, and
// 1 when no cusp qualifies.
TEST(GetMaxSingularity, LargestGcdOfTheIntegralFillings)
{
    struct Filling {
        Boolean is_complete;
        double m, l;
    };
    struct Case {
        const char *name;
        Filling fillings[3];
        int expected;
    };
    // In the first row gcd(2, 4) = 2 and gcd(3, 9) = 3, so the answer is 3. In the second, 1e10 is
    // whole but too large for a 32-bit int, and it is passed over like 2.5. In the third, (6, 9)
    // would give 3, but its cusp is complete and does not count. The last shows that signs do not
    // matter: (-6, 4) gives 2.
    const Case cases[] = {
        {"(2, 4), (3, 9), complete", {{FALSE, 2, 4}, {FALSE, 3, 9}, {TRUE, 0, 0}}, 3},
        {"only non-integral fillings", {{FALSE, 2.5, 4}, {FALSE, 1, 0.5}, {FALSE, 1e10, 2}}, 1},
        {"all complete", {{TRUE, 0, 0}, {TRUE, 6, 9}, {TRUE, 0, 0}}, 1},
        {"(-6, 4)", {{FALSE, -6, 4}, {TRUE, 0, 0}, {TRUE, 0, 0}}, 2},
    };
    for (const Case &c : cases) {
        // No tetrahedra are needed, because the function is given everything it uses through the
        // cusp list.
        Triangulation *manifold = new_unglued_triangulation(0);
        for (const Filling &f : c.fillings) {
            Cusp *cusp = static_cast<Cusp *>(my_malloc(sizeof(Cusp)));
            initialize_cusp(cusp);
            cusp->is_complete = f.is_complete;
            cusp->m = f.m;
            cusp->l = f.l;
            // Inserting before the end marker appends, so the cusps stand in the order of the
            // table.
            insert_cusp_before(cusp, &manifold->cusp_list_end);
        }
        EXPECT_EQ(get_max_singularity(manifold), c.expected) << c.name;
        free_triangulation(manifold);
    }
    // The cusp is marked as filled but keeps the coefficients that initialize_cusp gave it. The
    // error is raised in gcd itself, not in the caller.
    expect_fatal_error(
        [] {
            Triangulation *manifold = new_unglued_triangulation(0);
            Cusp *cusp = static_cast<Cusp *>(my_malloc(sizeof(Cusp)));
            initialize_cusp(cusp);
            cusp->is_complete = FALSE;
            insert_cusp_before(cusp, &manifold->cusp_list_end);
            get_max_singularity(manifold);
        },
        "gcd", "gcd");
}

// Each row starts from a cusp filled with (7, 8), so a refused request can be told from one that
// stored zeros: after result_bad_input the old filling must still be there.
TEST(SetCuspInfo, FillingsAndRefusals)
{
    struct Case {
        const char *name;
        CuspTopology topology;
        Boolean cusp_is_complete;
        double m, l;
        FuncResult result;
        Boolean is_complete_after;
        double m_after, l_after;
        const char *notice;
    };
    // A request for a complete cusp wins over the coefficients passed with it: (3, 4) is accepted
    // but stored as (0, 0). On a Klein bottle cusp l must be 0, so (3, 0) passes and (0, 1) is
    // refused.
    const Case cases[] = {
        {"complete, given (0, 0)", torus_cusp, TRUE, 0, 0, result_ok, TRUE, 0, 0, ""},
        {"complete, given (3, 4)", torus_cusp, TRUE, 3, 4, result_ok, TRUE, 0, 0, ""},
        {"(5, 1)", torus_cusp, FALSE, 5, 1, result_ok, FALSE, 5, 1, ""},
        {"(0, 0)", torus_cusp, FALSE, 0, 0, result_bad_input, FALSE, 7, 8, "Can't do (0,0) Dehn filling.\n"},
        {"Klein bottle (3, 0)", Klein_bottle_cusp, FALSE, 3, 0, result_ok, FALSE, 3, 0, ""},
        {"Klein bottle (0, 1)", Klein_bottle_cusp, FALSE, 0, 1, result_bad_input, FALSE, 7, 8,
         "Only (p,0) Dehn fillings are possible on a nonorientable cusp.\n"},
    };
    for (const Case &c : cases) {
        // The child process lets both streams be captured: the state after the call comes back on
        // standard output, the notice to the user on standard error.
        ChildResult child = run_in_child([&c] {
            Triangulation *manifold = new_unglued_triangulation(0);
            Cusp *cusp = static_cast<Cusp *>(my_malloc(sizeof(Cusp)));
            initialize_cusp(cusp);
            cusp->index = 0;
            cusp->topology = c.topology;
            cusp->is_complete = FALSE;  // a filling from before, (7, 8)
            cusp->m = 7;
            cusp->l = 8;
            insert_cusp_before(cusp, &manifold->cusp_list_end);
            FuncResult result = set_cusp_info(manifold, 0, c.cusp_is_complete, c.m, c.l);
            std::printf("%d %d %g %g", result, cusp->is_complete, cusp->m, cusp->l);
        });
        char expected[64];
        // The format must match the one printed in the child, since the result and the cusp's
        // fields are compared as one string.
        std::snprintf(expected, sizeof expected, "%d %d %g %g", c.result, c.is_complete_after, c.m_after, c.l_after);
        EXPECT_EQ(child.out, expected) << c.name;
        EXPECT_EQ(child.err, c.notice) << c.name;
    }
}

// The complete and filled structures are given different data, so that mixing up the initial and
// current outputs would show.
TEST(GetCuspInfo, FieldsShapesAndModuli)
{
    Triangulation *manifold = solved_fixture("F1.tri");
    Cusp *cusp = first_cusp(manifold);
    cusp->cusp_shape[filled] = {1.0, 2.0};
    cusp->shape_precision[filled] = 0;  // no precision: no modulus

    CuspTopology topology;
    Boolean is_complete;
    double m, l;
    Complex initial_shape, current_shape, initial_modulus, current_modulus;
    int initial_precision, current_precision;
    get_cusp_info(manifold, 0, &topology, &is_complete, &m, &l, &initial_shape, &current_shape, &initial_precision,
                  &current_precision, &initial_modulus, &current_modulus);
    EXPECT_EQ(topology, torus_cusp);
    EXPECT_EQ(is_complete, TRUE);
    EXPECT_EQ(m, 0.0);
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(initial_shape.imag, cusp->cusp_shape[complete].imag);
    EXPECT_EQ(current_shape.imag, 2.0);
    EXPECT_EQ(initial_precision, cusp->shape_precision[complete]);
    EXPECT_EQ(current_precision, 0);
    EXPECT_NEAR(initial_modulus.real, 0.0, known_value_tolerance);
    // This is twice the square root of 3, the cusp modulus of the figure-eight knot complement.
    EXPECT_NEAR(initial_modulus.imag, 3.4641016151377544, known_value_tolerance);
    // The filled shape 1 + 2i is still reported as it stands; the zero precision suppresses only
    // its modulus.
    EXPECT_EQ(current_modulus.real, 0.0);
    EXPECT_EQ(current_modulus.imag, 0.0);

    // With every output nullptr only the index is checked.
    get_cusp_info(manifold, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The one cusp has index 0. The index is looked up even when no output is wanted, so 1 is
    // fatal.
    expect_fatal_error(
        [manifold] {
            get_cusp_info(manifold, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr);
        },
        "find_cusp", "find_cusp");
    // A shape in the lower half plane has no modulus.
    expect_fatal_error(
        [manifold] {
            Cusp *c = first_cusp(manifold);
            c->cusp_shape[complete] = {0.3, -1.0};
            Complex modulus;
            // Only the initial modulus is requested, so the failure comes from the complete
            // structure's shape.
            get_cusp_info(manifold, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &modulus, nullptr);
        },
        "cusp_modulus", "cusp_modulus");
    free_triangulation(manifold);
}

// The holonomies are written by hand, so no solution is needed; the index is set because the cusp
// is looked up by it.
TEST(GetHolonomy, HolonomiesAndPrecisions)
{
    Triangulation *manifold = new_gieseking();
    Cusp *cusp = first_cusp(manifold);
    cusp->index = 0;
    cusp->topology = Klein_bottle_cusp;
    cusp->holonomy[ultimate][M] = {0.25, 0.5};
    cusp->holonomy[penultimate][M] = {0.25, 0.5};
    cusp->holonomy[ultimate][L] = {3.0, 0.75};
    // The two iterates differ by 1e-9 in the real part, which gives the longitude a limited
    // precision, while the meridian's iterates are identical.
    cusp->holonomy[penultimate][L] = {3.0 + 1e-9, 0.75};

    Complex meridional, longitudinal;
    int meridional_precision, longitudinal_precision;
    get_holonomy(manifold, 0, &meridional, &longitudinal, &meridional_precision, &longitudinal_precision);
    EXPECT_EQ(meridional.real, 0.25);
    EXPECT_EQ(meridional.imag, 0.5);
    // On a Klein bottle cusp: half the real part and no rotation.
    EXPECT_EQ(longitudinal.real, 1.5);
    EXPECT_EQ(longitudinal.imag, 0.0);
    EXPECT_EQ(meridional_precision, complex_decimal_places_of_accuracy({0.25, 0.5}, {0.25, 0.5}));
    // The precision is that of the stored values 3.0 and 3.0 + 1e-9, not of the halved 1.5 that is
    // returned.
    EXPECT_EQ(longitudinal_precision, complex_decimal_places_of_accuracy({3.0, 0.75}, {3.0 + 1e-9, 0.75}));

    // The same stored longitude now comes back whole, with its rotation: the topology alone
    // decides on the halving. Outputs passed as nullptr are skipped.
    cusp->topology = torus_cusp;
    get_holonomy(manifold, 0, nullptr, &longitudinal, nullptr, nullptr);
    EXPECT_EQ(longitudinal.real, 3.0);
    EXPECT_EQ(longitudinal.imag, 0.75);
    free_triangulation(manifold);
}

TEST(GetTetShape, UnsolvedSolvedAndOutOfRange)
{
    struct Report {
        double rect_real, rect_imag, log_real, log_imag;
        int precision[4];
        Boolean is_geometric;
    };
    auto report = [](Triangulation *manifold, int which_tet, Boolean fixed_alignment) {
        Report r;
        get_tet_shape(manifold, which_tet, fixed_alignment, &r.rect_real, &r.rect_imag, &r.log_real, &r.log_imag,
                      &r.precision[0], &r.precision[1], &r.precision[2], &r.precision[3], &r.is_geometric);
        return r;
    };

    // Never solved: zeros, whatever the index.
    Triangulation *manifold = read_fixture("F1.tri");
    // The triangulation has two tetrahedra, so -5 and 99 are out of range, yet they are not fatal
    // here: the missing solution is noticed before the index is checked.
    for (int which_tet : {0, 1, -5, 99}) {
        Report r = report(manifold, which_tet, FALSE);
        EXPECT_EQ(r.rect_real, 0.0);
        EXPECT_EQ(r.log_imag, 0.0);
        EXPECT_EQ(r.precision[0] + r.precision[1] + r.precision[2] + r.precision[3], 0);
        EXPECT_EQ(r.is_geometric, FALSE);
    }
    // Solution types without shapes, as the orbifold solver leaves them.
    manifold->solution_type[complete] = manifold->solution_type[filled] = solution_geometric;
    Report bare = report(manifold, 1, TRUE);
    EXPECT_EQ(bare.rect_imag, 0.0);
    EXPECT_EQ(bare.is_geometric, FALSE);
    free_triangulation(manifold);

    manifold = solved_fixture("F1.tri");
    for (Boolean fixed_alignment : {TRUE, FALSE}) {
        // At the regular shape every parameter is the same: the three sines
        // tie, the first wins, and the parameter after it is reported.
        Report r = report(manifold, 1, fixed_alignment);
        EXPECT_NEAR(r.rect_real, 0.5, library_functions_tolerance);
        EXPECT_NEAR(r.rect_imag, 0.8660254037844386, library_functions_tolerance);
        EXPECT_NEAR(r.log_imag, 1.0471975511965979, library_functions_tolerance);
        EXPECT_EQ(r.is_geometric, TRUE);
        EXPECT_GE(r.precision[1], 10);
    }
    // Three equal sines tie and the first wins, so parameter 1 is reported;
    // the log moduli, set apart by hand, tell the parameters apart.
    ComplexWithLog *cwl = tet_at(manifold, 1)->shape[filled]->cwl[ultimate];
    for (int k = 0; k < 3; k++) {
        cwl[k].rect = {0.5, 0.8660254037844386};
        cwl[k].log = {0.1 * k, 1.0471975511965979};
    }
    // Exact comparison works because 0.1 * 1 is 0.1 without rounding. With fixed alignment,
    // parameter 0 is reported, whose log modulus was set to 0.
    EXPECT_EQ(report(manifold, 1, FALSE).log_real, 0.1);
    EXPECT_EQ(report(manifold, 1, TRUE).log_real, 0.0);

    // Shapes apart from the regular one show which parameter is reported.
    Tetrahedron *tet = tet_at(manifold, 0);
    set_tet_shapes(tet, {0.2, 0.5});
    Report fixed = report(manifold, 0, TRUE);
    EXPECT_EQ(fixed.rect_real, 0.2);
    EXPECT_EQ(fixed.rect_imag, 0.5);
    Report aligned = report(manifold, 0, FALSE);
    double sines[3];
    for (int k = 0; k < 3; k++) {
        Complex z = tet->shape[filled]->cwl[ultimate][k].rect;
        // This is the sine of the parameter's argument, an angle of the triangle at a vertex. By
        // the law of sines the largest one lies opposite the longest side. For 0.2 + 0.5i it is
        // 0.5 / 0.539, about 0.93.
        sines[k] = std::fabs(z.imag) / complex_modulus(z);
    }
    int longest = 0;
    // The strict comparison keeps the first of equal sines, the same tie rule as above.
    for (int k = 1; k < 3; k++)
        if (sines[k] > sines[longest])
            longest = k;
    // The remainder wraps around: when parameter 2 has the largest sine, parameter 0 is expected.
    Complex expected = tet->shape[filled]->cwl[ultimate][(longest + 1) % 3].rect;
    EXPECT_EQ(aligned.rect_real, expected.real);
    EXPECT_EQ(aligned.rect_imag, expected.imag);
    EXPECT_EQ(aligned.precision[0], 11);  // both iterates equal, a value below 1

    // Once there is a solution the index is checked: valid values are 0 and 1, so 2 is the first
    // one too large.
    expect_fatal_error([&] { report(manifold, 2, FALSE); }, "get_tet_shape", "interface");
    expect_fatal_error([&] { report(manifold, -1, FALSE); }, "get_tet_shape", "interface");
    expect_fatal_error(
        [&] {
            // With the count raised to 3, index 2 passes a check against num_tetrahedra, but the
            // list still holds two. Running off its end must be fatal too, and reported from the
            // same function.
            manifold->num_tetrahedra = 3;  // beyond the list
            report(manifold, 2, FALSE);
        },
        "get_tet_shape", "interface");
    free_triangulation(manifold);
}
