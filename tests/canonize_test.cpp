// Canonization on the shape-parameter structure: the canonical
// retriangulation depends only on the manifold. The figure-eight knot
// complement's two regular ideal tetrahedra and the four tetrahedra of the
// Whitehead link complement's octahedron split about the diagonal whose ends
// form one cusp are its canonical cells (with cusp cross sections of equal
// area the faces inside that octahedron are convex); the one-cusped
// octahedral manifold of the test support has the whole octahedron as its
// one cell, coned from a finite vertex.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel.h"
#include "canonize.h"
#include "canonize_support.h"
#include "hyperbolic_structure.h"
#include "isometry_cusped.h"
#include "lists.h"
#include "move_helpers.h"
#include "octahedral_fixtures.h"
#include "peripheral_curves.h"
#include "shape_pipeline.h"
#include "test_support.h"
#include "triangulations.h"
#include "validator.h"

namespace {

// The octahedral manifold with its curves and complete structure, grown by
// moves 2-3 moves first when asked (from a seed whose growth solves to a
// geometric or nongeometric structure).
Triangulation *solved_octahedral(Boolean first_diagonal, int moves, unsigned seed)
{
    Triangulation *manifold = new_octahedral_Klein_manifold(first_diagonal);
    peripheral_curves(manifold);
    grow_by_two_to_three(manifold, moves, seed);
    find_complete_hyperbolic_structure(manifold);
    return manifold;
}

struct ManifoldCase {
    const char *name;
    std::vector<std::function<Triangulation *()>> triangulations;
    int tetrahedra;                   // of the canonical retriangulation
    std::vector<int> finite_vertices; // its finite vertices, in list order
};

const ManifoldCase manifold_cases[] = {
    {"figure-eight",
     {[] { return solved_fixture("dedup/figure_eight.tri"); },
      [] { return solved_fixture("dedup/figure_eight_relabelled.tri"); },
      [] { return grown_fixture("dedup/figure_eight.tri", 6, 9); },
      [] { return grown_fixture("dedup/figure_eight_relabelled.tri", 4, 2); }},
     2,
     {}},
    {"Whitehead",
     {[] { return solved_fixture("whitehead.tri"); }, [] { return solved_fixture("whitehead_x.tri"); },
      [] { return grown_fixture("whitehead.tri", 5, 9); }, [] { return grown_fixture("whitehead_x.tri", 6, 2); }},
     4,
     {}},
    {"octahedral Klein bottle",
     {[] { return solved_octahedral(TRUE, 0, 0); }, [] { return solved_octahedral(FALSE, 0, 0); },
      [] { return solved_octahedral(TRUE, 5, 4); }, [] { return solved_octahedral(FALSE, 6, 1); }},
     12,
     {-1}},
};

}  // namespace

TEST(Canonize, CanonicalTetrahedraAreKept)
{
    Triangulation *manifold = solved_fixture("dedup/figure_eight.tri");
    manifold->CS_fudge_is_known = TRUE;
    std::string gluings = gluing_fingerprint(manifold);
    std::vector<Tetrahedron *> tets = list_vector(all_tetrahedra(manifold));
    EXPECT_EQ(canonize(manifold), result_ok);
    EXPECT_EQ(list_vector(all_tetrahedra(manifold)), tets);
    EXPECT_EQ(gluing_fingerprint(manifold), gluings);
    EXPECT_EQ(canonization_attachments(manifold), 0);
    EXPECT_EQ(manifold->solution_type[complete], solution_none);
    EXPECT_EQ(manifold->solution_type[filled], solution_none);
    EXPECT_EQ(manifold->CS_fudge_is_known, TRUE);
    EXPECT_TRUE(finite_vertex_indices(manifold).empty());
    free_triangulation(manifold);
}

TEST(Canonize, RetriangulationDependsOnlyOnTheManifold)
{
    for (const ManifoldCase &c : manifold_cases) {
        SCOPED_TRACE(c.name);
        int allocations = malloc_calls();
        std::vector<Triangulation *> results;
        for (size_t k = 0; k < c.triangulations.size(); k++) {
            SCOPED_TRACE(k);
            Triangulation *manifold = c.triangulations[k]();
            TriangulationBaseline baseline = take_baseline(manifold);
            // A randomization that happens to solve to a degenerate structure
            // would end the first stage; the rand state is fixed so that none
            // does.
            rand_skip(0);
            ASSERT_EQ(canonize(manifold), result_ok);
            EXPECT_EQ(manifold->num_tetrahedra, c.tetrahedra);
            EXPECT_EQ(finite_vertex_indices(manifold), c.finite_vertices);
            EXPECT_EQ(canonization_attachments(manifold), 0);
            check_neighbors_and_gluings(manifold);
            // The real cusps are those there were; each finite vertex's link
            // is a sphere.
            TriangulationBaseline fresh = take_baseline(manifold);
            baseline.cusp_euler = fresh.cusp_euler;
            EXPECT_EQ(invariant_faults(manifold, baseline), "");
            for (const auto &[cusp, twice] : fresh.cusp_euler)
                EXPECT_EQ(twice, cusp->is_finite ? 4 : 0);
            if (!results.empty()) {
                EXPECT_EQ(same_triangulation(manifold, results[0]), TRUE);
            }
            results.push_back(manifold);
        }
        for (Triangulation *manifold : results)
            free_triangulation(manifold);
        EXPECT_EQ(malloc_calls(), allocations);
    }
}

TEST(Canonize, FailsWithoutAGeometricStructure)
{
    // This growth of the figure-eight solves to a degenerate structure.
    Triangulation *manifold = grown_fixture("dedup/figure_eight.tri", 4, 5);
    ASSERT_EQ(manifold->solution_type[complete], solution_degenerate);
    std::string gluings = gluing_fingerprint(manifold);
    EXPECT_EQ(canonize(manifold), result_failed);
    EXPECT_EQ(gluing_fingerprint(manifold), gluings);
    EXPECT_EQ(canonization_attachments(manifold), 2 * manifold->num_tetrahedra);
    free_triangulation(manifold);
}
