// The program forms record and the test seams: the classification seam,
// through which the orbifold solver classifies a converged solution, and the
// one switch that both places releasing a cusp's cone points read.

#include <gtest/gtest.h>

#include <vector>

#include "dedup_forms.h"
#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "my_identify_solution_type.h"
#include "my_volume.h"
#include "triangulations.h"
#include "hand_built.h"
#include "lists.h"
#include "test_support.h"
#include "tolerances.h"

namespace {

// What the test forms of the slot saw.
int classification_calls = 0;
Triangulation *classified = nullptr;

// A whole replacement that no shared outcome gives: every converged solution
// is flat.
void classify_as_flat(Triangulation *manifold)
{
    classification_calls++;
    classified = manifold;
    manifold->solution_type[filled] = solution_flat;
}

// The shared classification, counted.
void classify_and_count(Triangulation *manifold)
{
    classification_calls++;
    classified = manifold;
    my_identify_solution_type(manifold);
}

const TestSeams flat_seams = {.my_identify_solution_type = classify_as_flat};
const TestSeams counting_seams = {.my_identify_solution_type = classify_and_count};

std::vector<int> cone_points_of(Cusp *cusp)
{
    return std::vector<int>(cusp->cone_points, cusp->cone_points + cusp->num_cone_points);
}

// Two regular ideal tetrahedra solved under seams, which must classify the
// converged solution once, through the seam.
Triangulation *regular_pair_solved_under(const TestSeams *seams, SolutionType expected)
{
    SeamsScope scope(seams);
    classification_calls = 0;
    classified = nullptr;
    Triangulation *manifold = read_fixture("two_regular_ideal.tri");
    if (manifold == nullptr)
        return nullptr;
    EXPECT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), expected);
    EXPECT_EQ(classification_calls, 1);
    EXPECT_EQ(classified, manifold);
    EXPECT_EQ(manifold->solution_type[complete], expected);
    EXPECT_EQ(manifold->solution_type[filled], expected);
    return manifold;
}

}  // namespace

// Outside a test's scope the kernel runs the shared forms and the shared
// classification; ordertable installs no record and runs with these.
TEST(ProgramForms, TheSharedFormsAndSeamsAreInForceAtStart)
{
    EXPECT_EQ(kernel_forms, &shared_forms);
    EXPECT_EQ(test_seams, &shared_seams);
    EXPECT_EQ(shared_seams.my_identify_solution_type, &my_identify_solution_type);
}

// The pair converges to the complete structure of volume 2 x 1.0149416064096536
// (the regular ideal tetrahedron); the operation in the seam decides the
// type, and with it whether the tilts are computed.
TEST(ProgramForms, SolverClassifiesThroughTheSeam)
{
    const int before = malloc_calls();

    Triangulation *manifold = regular_pair_solved_under(&counting_seams, solution_geometric);
    ASSERT_NE(manifold, nullptr);
    Boolean ok;
    EXPECT_NEAR(my_volume(manifold, &ok), 2.0298832128193072, known_value_tolerance);
    for (Tetrahedron *tet = manifold->tet_list_begin.next; tet != &manifold->tet_list_end; tet = tet->next)
        EXPECT_NE(tet->tilt[0], -1e17) << "a geometric solve computes the tilts";
    free_triangulation(manifold);

    manifold = regular_pair_solved_under(&flat_seams, solution_flat);
    ASSERT_NE(manifold, nullptr);
    for (Tetrahedron *tet = manifold->tet_list_begin.next; tet != &manifold->tet_list_end; tet = tet->next)
        for (int f = 0; f < 4; f++)
            EXPECT_EQ(tet->tilt[f], -1e17) << "no tilts for a solution that is not geometric";
    free_triangulation(manifold);

    EXPECT_EQ(malloc_calls(), before) << "the solves released everything they made";
}

// A solve that fails before it converges is not classified at all.
TEST(ProgramForms, UnconvergedSolveSkipsTheSeam)
{
    SeamsScope scope(&counting_seams);
    classification_calls = 0;
    Triangulation *manifold = read_fixture("programs/folded_nonsingular.tri");
    ASSERT_NE(manifold, nullptr);
    SolutionType type = my_find_complete_hyperbolic_structure(manifold, FALSE);
    EXPECT_NE(type, solution_geometric);
    EXPECT_EQ(classification_calls, 0) << "type " << type;
    free_triangulation(manifold);
}

// F2L's cusps carry cone points [0] and [1, 1, 0]. In the shared form a copy
// owns its arrays and both free_triangulation and a second identify_cusps
// release them; in dedup's, where a copy shares its source's arrays, neither
// releases one, so the source's arrays survive both.
TEST(ProgramForms, ConePointArraysAreReleasedInTheSharedFormOnly)
{
    const std::vector<int> expected[2] = {{0}, {1, 1, 0}};
    Triangulation *source = read_fixture("F2L.tri");
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->num_cusps, 2);

    for (const KernelForms *forms : {&shared_forms, &dedup_forms}) {
        FormsScope scope(forms);
        const int before = malloc_calls();
        Triangulation *copy = nullptr;
        copy_triangulation(source, &copy);
        const int arrays_of_the_copy = forms == &shared_forms ? 2 : 0;
        EXPECT_EQ(malloc_calls() - before,
                  1 + source->num_tetrahedra + count_the_edge_classes(source) + source->num_cusps + arrays_of_the_copy)
            << forms->program;

        // Every real cusp gets a new array; the old one goes only when it
        // was the copy's own.
        for (int k = 0; k < 2; k++)
            EXPECT_EQ(cusp_at(copy, k)->cone_points == cusp_at(source, k)->cone_points, forms == &dedup_forms)
                << forms->program;
        const int before_identify = malloc_calls();
        identify_cusps(copy);
        EXPECT_EQ(malloc_calls() - before_identify, forms == &shared_forms ? 0 : 2) << forms->program;
        std::vector<int *> new_arrays;
        for (int k = 0; k < 2; k++) {
            new_arrays.push_back(cusp_at(copy, k)->cone_points);
            EXPECT_EQ(cone_points_of(cusp_at(copy, k)), expected[k]) << forms->program;
            EXPECT_EQ(cone_points_of(cusp_at(source, k)), expected[k]) << forms->program;
        }

        free_triangulation(copy);
        EXPECT_EQ(malloc_calls() - before, forms == &shared_forms ? 0 : 2)
            << forms->program << ": the arrays identify_cusps gave the copy";
        if (forms == &dedup_forms)
            for (int *array : new_arrays)
                my_free(array);
    }
    for (int k = 0; k < 2; k++)
        EXPECT_EQ(cone_points_of(cusp_at(source, k)), expected[k]);
    free_triangulation(source);
}
