// Finite vertices: one drilled tube, then the whole removal on triangulations
// given finite vertices by 1-4 moves, which must leave the space, its cusps,
// its singular locus and its volume as they were.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dedup_forms.h"
#include "finite_vertices.h"
#include "cusp_fixtures.h"
#include "kernel.h"
#include "move_helpers.h"
#include "my_hyperbolic_structure.h"
#include "my_volume.h"
#include "cusps.h"
#include "simplify_triangulation.h"
#include "test_support.h"
#include "triangulations.h"
#include "validator.h"
#include "tolerances.h"

using namespace finite_vertices_steps;

namespace {

int count_finite(Triangulation *manifold)
{
    int count = 0;
    for (Cusp *cusp : all_cusps(manifold))
        count += cusp->is_finite ? 1 : 0;
    return count;
}

// Gives every vertex of `from` the cusp `to` and releases `from`, as the
// removal does once a tube has joined the two.
void merge_vertex_into(Triangulation *manifold, Cusp *from, Cusp *to)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            if (tet->cusp[v] == from)
                tet->cusp[v] = to;
    remove_cusp(from);
    free_cusp(from);
}

// A 1-4 move puts a finite vertex at vertex 0 of the first tetrahedron; one
// tube along edge 5 (vertices 0, 1) joins it to the real cusp.
TEST(DrillTube, OneTubeJoinsAFiniteVertexToItsCusp)
{
    Triangulation *manifold = read_fixture("F1.tri");
    add_loops_round_every_edge(manifold);
    TriangulationBaseline baseline = take_baseline(manifold);
    one_to_four(manifold->tet_list_begin.next, &manifold->num_tetrahedra, -1);
    Tetrahedron *tet = manifold->tet_list_begin.next;
    Cusp *finite = tet->cusp[0];
    Cusp *real = tet->cusp[1];
    ASSERT_TRUE(finite->is_finite);
    ASSERT_FALSE(real->is_finite);

    // Edge 5 joins p = 0 and q = 1; r = 2; the face is 3.
    EdgeClass *edge0 = tet->edge_class[5];
    EdgeClass *edge1 = tet->edge_class[edge_between_vertices[1][2]];
    EdgeClass *edge2 = tet->edge_class[edge_between_vertices[2][0]];
    const int orders[3] = {edge0->order, edge1->order, edge2->order};
    const int num_tetrahedra = manifold->num_tetrahedra;
    const int num_classes = count_the_edge_classes(manifold);

    drill_tube(manifold, tet, 5, FALSE);
    EXPECT_EQ(manifold->num_tetrahedra, num_tetrahedra + 2);
    EXPECT_EQ(count_the_edge_classes(manifold), num_classes + 1);
    EXPECT_EQ(edge0->order, orders[0] + 6);
    EXPECT_EQ(edge1->order, orders[1] + 4);
    EXPECT_EQ(edge2->order, orders[2] + 1);
    EdgeClass *new_edge = manifold->edge_list_end.prev;
    Tetrahedron *new_tet1 = manifold->tet_list_end.prev;
    EXPECT_EQ(new_edge->order, 1);
    EXPECT_EQ(new_edge->incident_tet, new_tet1);
    EXPECT_EQ(new_edge->incident_edge_index, 3);
    EXPECT_EQ(new_tet1->neighbor[1], new_tet1);
    EXPECT_EQ(new_tet1->neighbor[2], new_tet1);

    merge_vertex_into(manifold, finite, real);
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    EXPECT_EQ(first_homology(manifold), "Z");
    free_triangulation(manifold);
}

// The face at the drilled edge glued to another face of the same
// tetrahedron: the folded tetrahedron, faces 3 and 2.
TEST(DrillTube, FaceGluedToItsOwnTetrahedron)
{
    Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
    Tetrahedron *tet = manifold->tet_list_begin.next;
    ASSERT_EQ(tet->neighbor[3], tet);
    ASSERT_EQ(evaluate_permutation(tet->gluing[3], 3), 2);
    ASSERT_EQ(tet->cusp[0], tet->cusp[1]);
    drill_tube(manifold, tet, 5, FALSE);
    EXPECT_EQ(manifold->num_tetrahedra, 3);
    EXPECT_EQ(invariant_faults(manifold, take_baseline(manifold)), "");
    free_triangulation(manifold);
}

TEST(DrillTube, FaceGluedToItselfIsFatal)
{
    ChildResult result = run_in_child([] {
        Triangulation *manifold = read_fixture("F1.tri");
        Tetrahedron *tet = manifold->tet_list_begin.next;
        // Face 3 onto itself, vertices 0 and 1 swapped.
        tet->neighbor[3] = tet;
        tet->gluing[3] = 0xE1;
        drill_tube(manifold, tet, 5, FALSE);
    });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, fatal_line("drill_tube", "finite_vertices"));
}

struct RemovalCase {
    const char *file;
    std::vector<int> one_to_four_at;  // list positions, in order
    const char *homology;             // when known independently; else only kept
};

void PrintTo(const RemovalCase &c, std::ostream *out) { *out << c.file << " with " << c.one_to_four_at.size(); }

const RemovalCase removal_cases[] = {
    {"F1.tri", {0}, "Z"},
    {"F1.tri", {1, 0, 4}, "Z"},
    {"F1L.tri", {0, 2}, nullptr},
    {"folded_tetrahedron.tri", {0}, nullptr},
    {"folded_tetrahedron.tri", {0, 3, 5}, nullptr},
    {"two_regular_ideal.tri", {1, 2}, "Z + Z/5"},
};

class RemoveFiniteVertices : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemoveFiniteVertices, KeepsTheSpace)
{
    const RemovalCase &c = GetParam();
    Triangulation *manifold = read_fixture(c.file);
    TriangulationBaseline baseline = take_baseline(manifold);
    const std::string homology = first_homology(manifold);
    if (c.homology != nullptr) {
        ASSERT_EQ(homology, c.homology);
    }
    ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
    Boolean ok;
    const double volume = my_volume(manifold, &ok);
    const int num_cusps = count_the_cusps(manifold);

    int index = -1;
    for (int k : c.one_to_four_at)
        one_to_four(get_tet(manifold, k), &manifold->num_tetrahedra, index--);
    ASSERT_EQ(count_finite(manifold), static_cast<int>(c.one_to_four_at.size()));
    EXPECT_EQ(first_homology(manifold), homology);

    remove_finite_vertices(manifold);
    EXPECT_EQ(count_finite(manifold), 0);
    EXPECT_EQ(count_the_cusps(manifold), num_cusps);
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    EXPECT_EQ(first_homology(manifold), homology);
    ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
    EXPECT_NEAR(my_volume(manifold, &ok), volume, coarse_solve_tolerance);
    free_triangulation(manifold);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RemoveFiniteVertices, ::testing::ValuesIn(removal_cases));

// Without finite vertices nothing is drilled: the result is that of the two
// simplifications alone, from the same rand state.
TEST(RemoveFiniteVertices, WithoutFiniteVerticesOnlySimplifies)
{
    Triangulation *removed = read_fixture("g7.tri");
    Triangulation *simplified = read_fixture("g7.tri");
    rand_skip(5);
    remove_finite_vertices(removed);
    rand_skip(5);
    basic_simplification(simplified);
    basic_simplification(simplified);
    EXPECT_EQ(gluing_fingerprint(removed), gluing_fingerprint(simplified));
    EXPECT_EQ(edge_list_summary(removed), edge_list_summary(simplified));
    free_triangulation(removed);
    free_triangulation(simplified);
}

// A freed finite vertex takes its cone-point array with it.
TEST(RemoveFiniteVertices, ReleasesAFiniteVertexsConePoints)
{
    const int start = malloc_calls();
    Triangulation *manifold = read_fixture("F1.tri");
    one_to_four(manifold->tet_list_begin.next, &manifold->num_tetrahedra, -1);
    Cusp *finite = manifold->tet_list_begin.next->cusp[0];
    finite->cone_points = my_new<int>(2);
    finite->num_cone_points = 2;
    remove_finite_vertices(manifold);
    free_triangulation(manifold);
    EXPECT_EQ(malloc_calls(), start);
}

// dedup's simplification leaves the solution types alone; the shared one
// clears them.
TEST(RemoveFiniteVertices, SolutionTypesByForm)
{
    for (const KernelForms *forms : {&shared_forms, &dedup_forms}) {
        FormsScope scope(forms);
        Triangulation *manifold = read_fixture("F1.tri");
        one_to_four(manifold->tet_list_begin.next, &manifold->num_tetrahedra, -1);
        manifold->solution_type[complete] = solution_geometric;
        manifold->solution_type[filled] = solution_nongeometric;
        remove_finite_vertices(manifold);
        const bool kept = forms == &dedup_forms;
        EXPECT_EQ(manifold->solution_type[complete], kept ? solution_geometric : solution_none) << forms->program;
        EXPECT_EQ(manifold->solution_type[filled], kept ? solution_nongeometric : solution_none) << forms->program;
        EXPECT_EQ(count_finite(manifold), 0);
        free_triangulation(manifold);
    }
}

// The 3-sphere of one tetrahedron, two vertex classes, both finite.
const std::string sphere_text = "% ulk\nx\n"
                                "1 0 1.000 1uw 1wv 1vx 1xu\n"
                                " 2 0 1.000 1uv\n"
                                " 3 0 1.000 1wx\n";

Triangulation *read_sphere()
{
    Triangulation *manifold = read_triangulation_text(sphere_text);
    EXPECT_NE(manifold, nullptr);
    EXPECT_TRUE(mark_fake_cusps(manifold));
    EXPECT_EQ(count_finite(manifold), 2);
    return manifold;
}

// Without a real cusp one finite vertex becomes the cusp of a tube, filled
// so that filling gives the sphere back: the unknot's complement, its
// meridian the filling curve.
TEST(RemoveFiniteVertices, ClosedCaseLeavesOneFilledCusp)
{
    Triangulation *manifold = read_sphere();
    ASSERT_EQ(first_homology(manifold), "0");
    remove_finite_vertices(manifold);
    ASSERT_EQ(count_the_cusps(manifold), 1);
    Cusp *cusp = manifold->cusp_list_begin.next;
    EXPECT_EQ(cusp->index, 0);
    EXPECT_FALSE(cusp->is_finite);
    EXPECT_FALSE(cusp->is_complete);
    EXPECT_EQ(manifold->num_cusps, 1);
    EXPECT_EQ(cusp->m, 1.0);
    EXPECT_EQ(cusp->l, 0.0);
    EXPECT_EQ(first_homology(manifold), "Z");
    EXPECT_EQ(invariant_faults(manifold, take_baseline(manifold)), "");
    free_triangulation(manifold);
}

TEST(RemoveFiniteVertices, ClosedCaseReleasesTheOtherVertexsConePoints)
{
    const int start = malloc_calls();
    Triangulation *manifold = read_sphere();
    // The reader gave both vertices an empty array while they were real
    // cusps; the second gets one of one entry instead.
    Cusp *second = manifold->cusp_list_begin.next->next;
    ASSERT_NE(second->cone_points, nullptr);
    my_free(second->cone_points);
    second->cone_points = my_new<int>(1);
    second->num_cone_points = 1;
    remove_finite_vertices(manifold);
    free_triangulation(manifold);
    EXPECT_EQ(malloc_calls(), start);
}

// A real cusp (the figure-eight's) and two finite vertices apart from it
// (the 3-sphere of one tetrahedron): no edge leads from one to the other.
TEST(RemoveFiniteVertices, FiniteVerticesApartFromEveryCuspAreFatal)
{
    const std::string text = "% ulk\nF1 and the sphere\n"
                             " 1 0 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n"
                             " 2 0 1.000 1uw 2vw 1vx 2wu 1xu 2xv\n"
                             " 3 0 1.000 3uw 3wv 3vx 3xu\n"
                             " 4 0 1.000 3uv\n"
                             " 5 0 1.000 3wx\n";
    ChildResult result = run_in_child([&] {
        Triangulation *manifold = read_triangulation_text(text);
        if (manifold == nullptr)
            return;
        mark_fake_cusps(manifold);
        remove_finite_vertices(manifold);
    });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, fatal_line("remove_finite_vertices", "finite_vertices"));
}

}  // namespace
