// The second stage of canonization on tilts set by hand: which faces are
// faces of the decomposition follows from the tilt sums alone, so the
// retriangulation can be checked on cells known in advance: the two
// tetrahedra of the figure-eight knot complement, each a cell, and one
// octahedron split into four tetrahedra round a diagonal, whose faces inside
// the octahedron sum to 0 (as they do at the complete structure of the
// one-cusped octahedral manifold of the test support).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kernel.h"
#include "canonical_retriangulation.h"
#include "canonize_result.h"
#include "canonize_support.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "isometry_cusped.h"
#include "lists.h"
#include "octahedral_fixtures.h"
#include "test_support.h"
#include "triangulations.h"
#include "validator.h"

namespace {

// Every tilt from the tetrahedron's list position and the face.
void set_tilts(Triangulation *manifold, const std::function<double(int, int)> &tilt)
{
    int k = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        for (int f = 0; f < 4; f++)
            tet->tilt[f] = tilt(k, f);
        k++;
    }
}

// The octahedral fixtures: faces 0 and 1 of every tetrahedron lie on the
// octahedron, faces 2 and 3 inside it.
double octahedron_tilt(int, int f) { return f < 2 ? -0.2 : 0.0; }

// The figure-eight's canonical tetrahedra: every face sums to -0.5.
double figure_eight_tilt(int, int) { return -0.25; }

// What the retriangulation must leave: the gluings mutual, the classes and
// curves consistent, the singular locus and the real cusps as before, and one
// more cusp for every finite vertex, whose link is a sphere.
TriangulationBaseline baseline_with_finite_vertices(const TriangulationBaseline &before, Triangulation *after)
{
    TriangulationBaseline expected = before;
    for (Cusp *cusp : all_cusps(after))
        if (cusp->is_finite)
            expected.cusp_euler.push_back({cusp, 4});
    return expected;
}

// Shapes and cross sections on every tetrahedron, as the first stage leaves
// them; the retriangulation must release them whatever it does.
void give_shapes_and_cross_sections(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        tet->shape[complete] = my_new<TetShape>(1);
        tet->shape[filled] = my_new<TetShape>(1);
        tet->cross_section = my_new<VertexCrossSections>(1);
    }
    manifold->solution_type[complete] = solution_geometric;
    manifold->solution_type[filled] = solution_geometric;
}

Triangulation *retriangulated_octahedron(Boolean first_diagonal)
{
    Triangulation *manifold = new_octahedral_Klein_manifold(first_diagonal);
    set_tilts(manifold, octahedron_tilt);
    give_shapes_and_cross_sections(manifold);
    canonical_retriangulation(manifold);
    return manifold;
}

}  // namespace

TEST(CanonicalRetriangulation, CanonicalTetrahedraAreKept)
{
    for (double tilt : {-0.25, -0.5e-7}) {
        SCOPED_TRACE(tilt);
        Triangulation *manifold = read_fixture("two_regular_ideal.tri");
        set_tilts(manifold, [tilt](int, int) { return tilt; });
        give_shapes_and_cross_sections(manifold);
        manifold->CS_fudge_is_known = TRUE;
        std::string gluings = gluing_fingerprint(manifold);
        std::vector<Tetrahedron *> tets = list_vector(all_tetrahedra(manifold));

        int allocations = malloc_calls();
        canonical_retriangulation(manifold);
        EXPECT_EQ(malloc_calls(), allocations - 6);
        EXPECT_EQ(list_vector(all_tetrahedra(manifold)), tets);
        EXPECT_EQ(gluing_fingerprint(manifold), gluings);
        EXPECT_EQ(canonization_attachments(manifold), 0);
        EXPECT_EQ(manifold->solution_type[complete], solution_none);
        EXPECT_EQ(manifold->CS_fudge_is_known, TRUE);
        EXPECT_TRUE(finite_vertex_indices(manifold).empty());
        free_triangulation(manifold);
    }
}

TEST(CanonicalRetriangulation, FaceSumsAtTheThresholds)
{
    // Tilts of the first tetrahedron's face 0 and of the face glued to it
    // summing to exactly the value; every other face well inside.
    struct ThresholdCase {
        double sum;
        Boolean canonical;
    };
    const ThresholdCase cases[] = {{-1e-7, TRUE}, {-0.99e-7, FALSE}, {0.0, FALSE}, {1e-7, FALSE}};
    for (const ThresholdCase &c : cases) {
        SCOPED_TRACE(c.sum);
        Triangulation *manifold = read_fixture("two_regular_ideal.tri");
        set_tilts(manifold, figure_eight_tilt);
        Tetrahedron *tet = tet_at(manifold, 0);
        tet->tilt[0] = c.sum;
        tet->neighbor[0]->tilt[evaluate_permutation(tet->gluing[0], 0)] = 0.0;
        EXPECT_EQ(is_canonical_triangulation(manifold), c.canonical);
        free_triangulation(manifold);
    }
}

TEST(CanonicalRetriangulation, OneOctahedronIsConedFromOneFiniteVertex)
{
    for (Boolean first_diagonal : {TRUE, FALSE}) {
        SCOPED_TRACE(first_diagonal);
        Triangulation *manifold = new_octahedral_Klein_manifold(first_diagonal);
        EXPECT_EQ(first_homology(manifold), "Z + Z/2");
        TriangulationBaseline before = take_baseline(manifold);
        set_tilts(manifold, octahedron_tilt);
        give_shapes_and_cross_sections(manifold);
        manifold->CS_fudge_is_known = TRUE;

        canonical_retriangulation(manifold);
        EXPECT_EQ(finite_vertex_indices(manifold), std::vector<int>{-1});
        EXPECT_EQ(canonization_attachments(manifold), 0);
        EXPECT_EQ(manifold->CS_fudge_is_known, FALSE);
        EXPECT_EQ(invariant_faults(manifold, baseline_with_finite_vertices(before, manifold)), "");
        check_neighbors_and_gluings(manifold);
        EXPECT_EQ(first_homology(manifold), "Z + Z/2");
        // Each of the four pairs of glued octahedron faces is suspended
        // between the finite vertex on its two sides, three tetrahedra round
        // the edge through the face. The classes: that edge for each pair
        // (order 3), the octahedron's three (4 edges each), and one for each
        // of its six vertices joined to the finite vertex (4 + 4).
        EXPECT_EQ(manifold->num_tetrahedra, 12);
        EXPECT_EQ(count_the_tetrahedra(manifold), 12);
        std::vector<int> orders;
        for (EdgeClass *edge : all_edge_classes(manifold))
            orders.push_back(edge->order);
        std::sort(orders.begin(), orders.end());
        EXPECT_EQ(orders, (std::vector<int>{3, 3, 3, 3, 4, 4, 4, 8, 8, 8, 8, 8, 8}));
        // The cusp counts are those of the real cusps.
        EXPECT_EQ(manifold->num_cusps, 1);
        free_triangulation(manifold);
    }
}

TEST(CanonicalRetriangulation, CellsAreConedInListOrder)
{
    // The octahedron cut in two along the faces between the first two
    // tetrahedra and between the last two: two cells, each two tetrahedra,
    // the first cell's vertex -1.
    Triangulation *manifold = new_octahedral_Klein_manifold(TRUE);
    set_tilts(manifold, [](int k, int f) { return f < 2 || (k == 0 && f == 2) || (k == 1 && f == 3) ||
                                                          (k == 2 && f == 2) || (k == 3 && f == 3)
                                                      ? -0.2
                                                      : 0.0; });
    TriangulationBaseline before = take_baseline(manifold);
    canonical_retriangulation(manifold);
    EXPECT_EQ(finite_vertex_indices(manifold), (std::vector<int>{-1, -2}));
    EXPECT_EQ(invariant_faults(manifold, baseline_with_finite_vertices(before, manifold)), "");
    EXPECT_EQ(canonization_attachments(manifold), 0);
    free_triangulation(manifold);
}

TEST(CanonicalRetriangulation, DependsOnlyOnTheDecomposition)
{
    Triangulation *z = retriangulated_octahedron(TRUE);
    Triangulation *x = retriangulated_octahedron(FALSE);
    Triangulation *z_read = new_octahedral_Klein_manifold(TRUE);
    Triangulation *x_read = new_octahedral_Klein_manifold(FALSE);
    EXPECT_FALSE(same_triangulation(z_read, x_read));
    EXPECT_TRUE(same_triangulation(z, x));
    for (Triangulation *manifold : {z, x, z_read, x_read})
        free_triangulation(manifold);
}

namespace {

// The Whitehead link complement's triangulation with the second
// tetrahedron's face 2 folded onto
// itself (its far side left as it was: the 2-3 move refuses before it looks).
Triangulation *whitehead_with_a_folded_face()
{
    Triangulation *manifold = read_fixture("whitehead.tri");
    Tetrahedron *tet = tet_at(manifold, 1);
    tet->neighbor[2] = tet;
    tet->gluing[2] = fold_of_face(2);
    return manifold;
}

// Reads the fixture, sets its tilts and retriangulates it.
std::function<void()> retriangulation_of(std::function<Triangulation *()> build,
                                         std::function<double(int, int)> tilt)
{
    return [build, tilt] {
        Triangulation *manifold = build();
        set_tilts(manifold, tilt);
        canonical_retriangulation(manifold);
    };
}

}  // namespace

TEST(CanonicalRetriangulation, FatalErrors)
{
    auto figure_eight = [] { return read_fixture("two_regular_ideal.tri"); };
    expect_fatal_errors({
        {"a concave face", retriangulation_of(figure_eight, [](int k, int f) { return k == 1 && f == 3 ? 0.5 : -0.25; }),
         "is_canonical_triangulation", "canonize_result"},
        // A face that already makes the triangulation not canonical comes
        // first; the concave one after it must still be found.
        {"a concave face after a transparent one",
         retriangulation_of(figure_eight, [](int k, int f) { return k == 0 && f == 0 ? 0.0 : k == 1 && f == 3 ? 0.5 : -0.25; }),
         "is_canonical_triangulation", "canonize_result"},
        {"a canonization record already attached",
         [] {
             Triangulation *manifold = read_fixture("whitehead.tri");
             set_tilts(manifold, octahedron_tilt);
             tet_at(manifold, 2)->canonize_info = my_new<CanonizeInfo>(1);
             canonical_retriangulation(manifold);
         },
         "attach_canonize_info", "canonize_part_2"},
        // Every face of the Gieseking manifold's one tetrahedron is glued to
        // another of its faces: coned, they all still lead into the cone.
        {"a cone whose transparent faces lead back into it", retriangulation_of(new_gieseking, [](int, int) { return 0.0; }),
         "cone_3_cell", "canonize_part_2"},
        // The first tetrahedron is a cell by itself; the order-2 class of the
        // second component is singular, and the cancellation refuses it.
        {"a singular pillow",
         retriangulation_of([] { return read_fixture("two_A_singular.tri"); }, [](int k, int) { return k == 0 ? -0.2 : 0.0; }),
         "attempt_cancellation", "canonize_part_2"},
        // The cell of the first tetrahedron reaches into the second, whose
        // folded face makes the 2-3 move refuse.
        {"a 2-3 move into the cell refused",
         retriangulation_of(whitehead_with_a_folded_face,
                            [](int k, int f) { return (k == 0 && f == 2) || (k == 1 && f == 3) ? 0.0 : -0.2; }),
         "expand_coned_region", "canonize_part_2"},
    });
}
