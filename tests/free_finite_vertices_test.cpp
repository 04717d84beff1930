// Finite vertices that no structure fixes: vertex classes whose link is a
// sphere with fewer than three cone points, told from the gluings alone.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel.h"
#include "cusps.h"
#include "graph_complement.h"
#include "locus_support.h"
#include "triangulations.h"
#include "test_support.h"

namespace {

// Each cusp in list order: whether it is a free finite vertex, and its cone
// points (singular edge ends).
struct VertexVerdict {
    bool is_free;
    int num_cone_points;
    bool operator==(const VertexVerdict &) const = default;
};

std::vector<VertexVerdict> verdicts(Triangulation *manifold)
{
    std::vector<VertexVerdict> result;
    for (Cusp *cusp : all_cusps(manifold)) {
        int num_cone_points = -1;
        Boolean is_free = is_free_finite_vertex(manifold, cusp, &num_cone_points);
        result.push_back({is_free == TRUE, num_cone_points});
    }
    return result;
}

void PrintTo(const VertexVerdict &verdict, std::ostream *os)
{
    *os << (verdict.is_free ? "free" : "fixed") << " with " << verdict.num_cone_points;
}

struct FileCase {
    const char *file;  // in tests/data
    std::vector<VertexVerdict> expected;
};

// A sphere link needs three cone points to be held in place; a torus link
// (an ideal vertex) is never a finite vertex, whatever its cone points. A
// singular edge with both ends at one vertex gives it two cone points.
const FileCase file_cases[] = {
    {"folded_tetrahedron.tri", {{false, 3}, {false, 3}}},
    {"folded_nonsingular.tri", {{true, 2}, {true, 2}}},
    {"F2L.tri", {{true, 1}, {false, 3}}},
    {"one_tetrahedron_two_order_three.tri", {{true, 0}}},
    {"two_A_singular.tri", {{true, 0}, {true, 2}}},
    {"dedup/As3.tri", {{true, 2}}},
    {"two_regular_ideal.tri", {{false, 0}}},
    {"F1L.tri", {{false, 4}}},
    {"programs/two_tetrahedra_coned.tri", {{false, 0}, {true, 0}}},
};

}  // namespace

TEST(FreeFiniteVertex, SphereLinksWithFewerThanThreeConePoints)
{
    for (const FileCase &c : file_cases) {
        Triangulation *manifold = read_fixture(c.file);
        ASSERT_NE(manifold, nullptr) << c.file;
        EXPECT_EQ(verdicts(manifold), c.expected) << c.file;
        free_triangulation(manifold);
    }
}

// The figure-eight knot complement as the front end builds it, before its
// finite vertices are removed. Drilled out (order -1): the knot's torus cusp
// and two finite vertices marked as such, both free. With the arc labelled, a
// 2-valent vertex on the knot carries the cusp: its link is a sphere with the
// arc's two ends, so it is free too.
TEST(FreeFiniteVertex, FigureEightBeforeItsFiniteVerticesAreRemoved)
{
    const struct {
        double order;
        std::vector<VertexVerdict> expected;
    } cases[] = {
        {-1, {{false, 0}, {true, 0}, {true, 0}}},
        {3, {{true, 2}, {true, 0}, {true, 0}}},
    };
    for (const auto &c : cases) {
        Locus *locus = locus_from_fixture("figure_eight.locus", c.order, FALSE);
        Triangulation *manifold = graph_complement_with_finite_vertices(locus);
        ASSERT_NE(manifold, nullptr);
        EXPECT_EQ(verdicts(manifold), c.expected) << "order " << c.order;
        free_graph(locus);
        free_triangulation(manifold);
    }
}

// The programs run it before their first random move, and their rand
// sequence is their output: it draws nothing and writes nothing.
TEST(FreeFiniteVertex, DrawsNoRandAndLeavesTheCuspsAsTheyWere)
{
    Triangulation *manifold = read_fixture("two_A_singular.tri");
    ASSERT_NE(manifold, nullptr);
    std::vector<std::vector<int>> before;
    for (Cusp *cusp : all_cusps(manifold))
        before.push_back({cusp->index, cusp->is_finite, cusp->euler_characteristic, cusp->num_cone_points});

    std::srand(11);
    const int first_draw = std::rand();
    std::srand(11);
    verdicts(manifold);
    EXPECT_EQ(std::rand(), first_draw);
    // The report in a child, which prints its next draw.
    ChildResult report = run_in_child([&] {
        std::srand(11);
        report_free_finite_vertices(manifold);
        std::printf("%d", std::rand());
    });
    EXPECT_EQ(report.exit_status, 0);
    EXPECT_EQ(report.out, std::to_string(first_draw));
    EXPECT_EQ(report.err, "warning: free finite vertices (vertex 0 of tetrahedron 1, 0 cone points; "
                          "vertex 0 of tetrahedron 2, 2 cone points): volumes may be wrong\n");

    std::vector<std::vector<int>> after;
    for (Cusp *cusp : all_cusps(manifold))
        after.push_back({cusp->index, cusp->is_finite, cusp->euler_characteristic, cusp->num_cone_points});
    EXPECT_EQ(after, before);
    free_triangulation(manifold);
}
