// The complement of a locus graph: the triangulation the meetings build
// (before the finite vertices go), then the whole entry graph2manifold, in
// the shared form and in dedup's.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dedup_forms.h"
#include "graph2manifold.h"
#include "graph_complement.h"
#include "kernel.h"
#include "locus_support.h"
#include "locusbuild.h"
#include "test_support.h"
#include "triangulations.h"
#include "validator.h"

namespace {

// The vertex classes found from the gluings alone, each with the set of
// cusps its vertices name and twice the Euler characteristic of its link
// (2 per edge end, -1 per corner).
struct VertexClass {
    std::set<Cusp *> cusps;
    int twice_euler = 0;
};

std::vector<VertexClass> vertex_classes(Triangulation *manifold)
{
    std::map<std::pair<Tetrahedron *, int>, int> class_of;
    std::vector<VertexClass> classes;
    for (Tetrahedron *start : all_tetrahedra(manifold))
        for (int v0 = 0; v0 < 4; v0++) {
            if (class_of.count({start, v0}))
                continue;
            const int k = static_cast<int>(classes.size());
            classes.emplace_back();
            std::vector<std::pair<Tetrahedron *, int>> queue = {{start, v0}};
            class_of[{start, v0}] = k;
            for (size_t q = 0; q < queue.size(); q++) {
                auto [tet, v] = queue[q];
                classes[k].cusps.insert(tet->cusp[v]);
                classes[k].twice_euler -= 1;
                for (int f = 0; f < 4; f++) {
                    if (f == v)
                        continue;
                    std::pair<Tetrahedron *, int> next = {tet->neighbor[f], evaluate_permutation(tet->gluing[f], v)};
                    if (class_of.emplace(next, k).second)
                        queue.push_back(next);
                }
            }
        }
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        Tetrahedron *tet = edge->incident_tet;
        EdgeIndex e = edge->incident_edge_index;
        classes[class_of[{tet, one_vertex_at_edge[e]}]].twice_euler += 2;
        classes[class_of[{tet, other_vertex_at_edge[e]}]].twice_euler += 2;
    }
    return classes;
}

std::string cone_points_text(Cusp *cusp)
{
    if (cusp->cone_points == nullptr)
        return cusp->num_cone_points == 0 ? "none" : "missing";
    std::string text = "[";
    for (int k = 0; k < cusp->num_cone_points; k++)
        text += (k ? "," : "") + std::to_string(cusp->cone_points[k]);
    return text + "]";
}

struct StructureCase {
    const char *file;
    int labelled_tets;
    std::vector<std::string> labelled_cone_points;  // per real cusp, in list order
    int unlabelled_tets;
    std::vector<int> unlabelled_euler;  // per real cusp, in list order
};

const StructureCase structure_cases[] = {
    {"trefoil.locus", 14, {"[0,0]"}, 12, {0}},
    {"k4.locus", 12, {"[0,1,2]", "[0,4,3]", "[1,4,5]", "[2,5,3]"}, 24, {-4}},
    {"theta_crossing.locus", 10, {"[2,0,1]", "[2,0,1]"}, 16, {-2}},
    {"subdivided_theta.locus", 8, {"[1,0,2]", "[1,0,3]", "[2,3]"}, 16, {-2}},
    {"two_thetas.locus", 24, {"[1,0,2]", "[1,0,3]", "[2,3]", "[5,4,6]", "[5,4,7]", "[6,7]"}, 40, {-2, -2}},
};

// What the triangulation before the finite vertices go must show on either
// path: every face glued by 0xB4 to a face glued back; every vertex class one
// cusp of its own, the real ones numbered 0.. in list order with the Euler
// characteristic of their link, then the finite vertices -2 and -1 with
// sphere links; singular edges one per labelled arc, labels 0.. once each.
void expect_sound_complement(Triangulation *manifold, int num_real_cusps)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++) {
            ASSERT_EQ(tet->gluing[f], 0xB4);
            Tetrahedron *nbr = tet->neighbor[f];
            ASSERT_NE(nbr, nullptr);
            FaceIndex nf = evaluate_permutation(tet->gluing[f], f);
            EXPECT_EQ(nbr->neighbor[nf], tet);
            EXPECT_EQ(nbr->gluing[nf], 0xB4);
        }

    std::vector<VertexClass> classes = vertex_classes(manifold);
    std::set<Cusp *> seen;
    for (const VertexClass &vertex_class : classes) {
        ASSERT_EQ(vertex_class.cusps.size(), 1u) << "a vertex class names two cusps";
        Cusp *cusp = *vertex_class.cusps.begin();
        EXPECT_TRUE(seen.insert(cusp).second) << "two vertex classes share cusp " << cusp->index;
        if (cusp->is_finite)
            EXPECT_EQ(vertex_class.twice_euler, 4) << "finite vertex " << cusp->index;
        else
            EXPECT_EQ(vertex_class.twice_euler, 2 * cusp->euler_characteristic) << "cusp " << cusp->index;
    }
    EXPECT_EQ(static_cast<int>(classes.size()), num_real_cusps + 2);

    std::vector<int> indices;
    for (Cusp *cusp : all_cusps(manifold))
        indices.push_back(cusp->index);
    std::vector<int> expected_indices;
    for (int k = 0; k < num_real_cusps; k++)
        expected_indices.push_back(k);
    expected_indices.push_back(-2);
    expected_indices.push_back(-1);
    EXPECT_EQ(indices, expected_indices);
    EXPECT_EQ(manifold->num_cusps, num_real_cusps);
    EXPECT_EQ(manifold->orientability, oriented);

    std::vector<int> labels;
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->is_singular) {
            labels.push_back(edge->singular_index);
            EXPECT_EQ(edge->singular_order, 0.0);
        }
    std::sort(labels.begin(), labels.end());
    for (size_t k = 0; k < labels.size(); k++)
        EXPECT_EQ(labels[k], static_cast<int>(k));
    EXPECT_EQ(manifold->num_singular_arcs, static_cast<int>(labels.size()));
}

void PrintTo(const StructureCase &c, std::ostream *out) { *out << c.file; }

class ComplementStructure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(ComplementStructure, LabelledPath)
{
    const StructureCase &c = GetParam();
    Locus *locus = locus_from_fixture(c.file, 3, FALSE);
    Triangulation *manifold = graph_complement_with_finite_vertices(locus);
    ASSERT_NE(manifold, nullptr);
    EXPECT_EQ(manifold->num_tetrahedra, c.labelled_tets);
    EXPECT_EQ(count_the_tetrahedra(manifold), c.labelled_tets);
    const int num_cusps = static_cast<int>(c.labelled_cone_points.size());
    expect_sound_complement(manifold, num_cusps);

    std::vector<std::string> cone_points;
    for (Cusp *cusp : all_cusps(manifold)) {
        if (cusp->is_finite)
            continue;
        cone_points.push_back(cone_points_text(cusp));
        EXPECT_EQ(cusp->euler_characteristic, 2) << "cusp " << cusp->index;
    }
    EXPECT_EQ(cone_points, c.labelled_cone_points);
    // Each arc's singular edge runs once round its slot's two tetrahedra.
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->is_singular)
            EXPECT_EQ(edge->order, 2) << "arc " << edge->singular_index;
    free_graph(locus);
    free_triangulation(manifold);
}

TEST_P(ComplementStructure, UnlabelledPath)
{
    const StructureCase &c = GetParam();
    Locus *locus = locus_from_fixture(c.file, -1, FALSE);
    Triangulation *manifold = graph_complement_with_finite_vertices(locus);
    ASSERT_NE(manifold, nullptr);
    EXPECT_EQ(manifold->num_tetrahedra, c.unlabelled_tets);
    const int num_cusps = static_cast<int>(c.unlabelled_euler.size());
    expect_sound_complement(manifold, num_cusps);

    std::vector<int> euler;
    for (Cusp *cusp : all_cusps(manifold)) {
        if (cusp->is_finite)
            continue;
        euler.push_back(cusp->euler_characteristic);
        EXPECT_EQ(cone_points_text(cusp), "none");
    }
    EXPECT_EQ(euler, c.unlabelled_euler);
    EXPECT_EQ(manifold->num_singular_arcs, 0);
    // Graph vertices own no tetrahedra: all belong to crossings.
    for (int i = 0; i < locus->num_meetings; i++)
        if (!locus->meetings[i].is_vertex)
            for (int k = 0; k < 4; k++)
                EXPECT_NE(locus->meetings[i].tets[k], nullptr);
    free_graph(locus);
    free_triangulation(manifold);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ComplementStructure, ::testing::ValuesIn(structure_cases),
                         [](const auto &info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
