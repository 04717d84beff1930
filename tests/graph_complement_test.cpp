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

// The tetrahedron list follows the meetings: T0..T3 of each crossing, and
// (slot, under) of each labelled slot of a graph vertex.
void expect_tetrahedra_in_meeting_order(Triangulation *manifold, Locus *locus)
{
    std::vector<Tetrahedron *> owned;
    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *m = &locus->meetings[i];
        if (!m->is_vertex)
            owned.insert(owned.end(), m->tets, m->tets + 4);
        else
            for (int j = 0; j < m->valence; j++)
                if (m->label[j] >= 0) {
                    owned.push_back(m->tets[j]);
                    owned.push_back(m->tets[under_tet(j, m->valence)]);
                }
    }
    std::vector<Tetrahedron *> listed;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        listed.push_back(tet);
    EXPECT_EQ(listed, owned);
}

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
    expect_tetrahedra_in_meeting_order(manifold, locus);

    std::vector<std::string> cone_points;
    for (Cusp *cusp : all_cusps(manifold)) {
        if (cusp->is_finite)
            continue;
        cone_points.push_back(cone_points_text(cusp));
        EXPECT_EQ(cusp->euler_characteristic, 2) << "cusp " << cusp->index;
    }
    EXPECT_EQ(cone_points, c.labelled_cone_points);
    // Each arc's singular edge runs once round its slot's two tetrahedra.
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        if (edge->is_singular) {
            EXPECT_EQ(edge->order, 2) << "arc " << edge->singular_index;
        }
    }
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
    expect_tetrahedra_in_meeting_order(manifold, locus);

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
    int num_crossings = 0;
    for (int i = 0; i < locus->num_meetings; i++)
        num_crossings += locus->meetings[i].is_vertex ? 0 : 1;
    EXPECT_EQ(manifold->num_tetrahedra, 4 * num_crossings);
    free_graph(locus);
    free_triangulation(manifold);
}

TEST(ComplementStructure, TorusFlagLeavesAVertexFreeLoopUnlabelled)
{
    Locus *locus = locus_from_fixture("trefoil.locus", 3, TRUE);
    Triangulation *manifold = graph_complement_with_finite_vertices(locus);
    ASSERT_NE(manifold, nullptr);
    EXPECT_EQ(manifold->num_tetrahedra, 12);
    expect_sound_complement(manifold, 1);
    EXPECT_EQ(manifold->cusp_list_begin.next->euler_characteristic, 0);
    EXPECT_EQ(manifold->num_singular_arcs, 0);
    free_graph(locus);
    free_triangulation(manifold);
}

// No Locus, or one with neither components nor free loops: no triangulation.
TEST(ComplementStructure, NothingToTriangulate)
{
    EXPECT_EQ(triangulate_graph_complement(nullptr), nullptr);
    Locus *empty = my_new<Locus>(1);
    *empty = {0, 0, 0, nullptr};
    const int start = malloc_calls();
    EXPECT_EQ(triangulate_graph_complement(empty), nullptr);
    EXPECT_EQ(malloc_calls(), start);
    free_graph(empty);
    free_graph(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ComplementStructure, ::testing::ValuesIn(structure_cases),
                         [](const auto &instance) {
                             std::string name = instance.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace

namespace {

// graph2manifold end to end in memory: the finite vertices gone, the
// triangulation valid, labels and orders as the order asks, one cusp per
// component.
struct EntryCase {
    const char *file;
    double order;
    int num_records;
    int num_cusps;
    int num_singular_arcs;
};

void PrintTo(const EntryCase &c, std::ostream *out) { *out << c.file << " at order " << c.order; }

// The unlabelled trefoil's removal drills a tube whose face is glued to
// another face of its own tetrahedron (from rand's unseeded state).
const EntryCase entry_cases[] = {
    {"trefoil.locus", 3, 3, 1, 1},          {"trefoil.locus", -1, 3, 1, 0},
    {"k4.locus", 3, 4, 4, 6},               {"k4.locus", -1, 4, 1, 0},
    {"theta_crossing.locus", 3, 3, 2, 3},   {"theta_crossing.locus", -1, 3, 1, 0},
    {"subdivided_theta.locus", 3, 3, 3, 4}, {"subdivided_theta.locus", -1, 3, 1, 0},
    {"two_thetas.locus", 3, 6, 6, 8},       {"two_thetas.locus", -1, 6, 2, 0},
};

class Graph2Manifold : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Graph2Manifold, RemovesTheFiniteVerticesAndKeepsTheLocus)
{
    const EntryCase &c = GetParam();
    int num_vertices = -7;
    Triangulation *manifold = graph2manifold(open_locus_text(locus_fixture(c.file)), c.order, &num_vertices, FALSE);
    ASSERT_NE(manifold, nullptr);
    EXPECT_EQ(num_vertices, c.num_records);
    EXPECT_EQ(manifold->orientability, oriented);
    EXPECT_EQ(manifold->num_singular_arcs, c.num_singular_arcs);
    EXPECT_EQ(count_the_cusps(manifold), c.num_cusps);
    for (Cusp *cusp : all_cusps(manifold))
        EXPECT_FALSE(cusp->is_finite);

    std::vector<std::pair<int, double>> expected_locus;
    for (int k = 0; k < c.num_singular_arcs; k++)
        expected_locus.push_back({k, c.order});
    // The tubes leave each link as it was: a sphere summed onto it.
    for (const VertexClass &vertex_class : vertex_classes(manifold)) {
        ASSERT_EQ(vertex_class.cusps.size(), 1u);
        EXPECT_EQ(vertex_class.twice_euler, 2 * (*vertex_class.cusps.begin())->euler_characteristic);
    }
    TriangulationBaseline baseline = take_baseline(manifold);
    EXPECT_EQ(baseline.singular, expected_locus);
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    free_triangulation(manifold);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Graph2Manifold, ::testing::ValuesIn(entry_cases));

}  // namespace

namespace {

// The cone orders graph2manifold leaves on the singular edges, by order and
// form; -1 takes the unlabelled path (no singular edge at all).
struct OrderCase {
    double order;
    int num_singular;
    double shared_order;
    double dedup_order;
};

const OrderCase order_cases[] = {
    {-1, 0, 0, 0},
    {-0.5, 6, 0, -0.5},
    {0, 6, 0, 0},
    {3, 6, 3, 3},
};

std::vector<double> singular_orders(Triangulation *manifold)
{
    std::vector<double> orders;
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->is_singular)
            orders.push_back(edge->singular_order);
    return orders;
}

TEST(Graph2ManifoldForms, ConeOrdersByOrder)
{
    for (const OrderCase &c : order_cases) {
        int num_vertices;
        Triangulation *shared = graph2manifold(open_locus_text(locus_fixture("k4.locus")), c.order, &num_vertices,
                                               FALSE);
        EXPECT_EQ(singular_orders(shared), std::vector<double>(c.num_singular, c.shared_order)) << c.order;
        free_triangulation(shared);

        FormsScope dedup(&dedup_forms);
        Triangulation *own = graph2manifold(open_locus_text(locus_fixture("k4.locus")), c.order);
        EXPECT_EQ(singular_orders(own), std::vector<double>(c.num_singular, c.dedup_order)) << c.order;
        free_triangulation(own);
    }
}

// Allocations outstanding after a build and its release: none in the shared
// form; in dedup's the reader's n vertex lists and their array, and one
// cone-point block per real cusp, which its release keeps.
TEST(Graph2ManifoldForms, AllocationsAfterBuildAndFree)
{
    for (const EntryCase &c : entry_cases) {
        const int start = malloc_calls();
        int num_vertices;
        Triangulation *shared = graph2manifold(open_locus_text(locus_fixture(c.file)), c.order, &num_vertices, FALSE);
        free_triangulation(shared);
        EXPECT_EQ(malloc_calls(), start) << c.file << " " << c.order;

        FormsScope dedup(&dedup_forms);
        const int dedup_start = malloc_calls();
        Triangulation *own = graph2manifold(open_locus_text(locus_fixture(c.file)), c.order);
        int num_real_cusps = 0;
        for (Cusp *cusp : all_cusps(own)) {
            EXPECT_NE(cusp->cone_points, nullptr);
            num_real_cusps += cusp->is_finite ? 0 : 1;
        }
        EXPECT_EQ(num_real_cusps, c.num_cusps);
        free_triangulation(own);
        EXPECT_EQ(malloc_calls(), dedup_start + c.num_records + 1 + c.num_cusps) << c.file << " " << c.order;
    }
}

// A vertex-free loop gets a 2-valent vertex in dedup's build: the trefoil's
// one arc, as with the shared form's torus flag off.
TEST(Graph2ManifoldForms, DedupSplicesAVertexIntoAFreeLoop)
{
    FormsScope dedup(&dedup_forms);
    Triangulation *own = graph2manifold(open_locus_text(locus_fixture("trefoil.locus")), 3);
    EXPECT_EQ(own->num_singular_arcs, 1);
    EXPECT_EQ(singular_orders(own), std::vector<double>{3});
    free_triangulation(own);
}

}  // namespace

namespace {

// Preparing the diagram: what each step appends.
TEST(PrepareDiagram, LabelledDiagramGetsNoKink)
{
    Locus *locus = locus_from_fixture("k4.locus", 3, FALSE);
    prepare_graph_for_triangulation(locus);
    EXPECT_EQ(locus->num_meetings, 4);
    free_graph(locus);
}

// Unlabelled, each of K4's arcs passes no crossing and gets one kink, which
// the arc enters at slots 3 and 2.
TEST(PrepareDiagram, ArcWithoutCrossingGetsOneKink)
{
    Locus *locus = locus_from_fixture("k4.locus", -1, FALSE);
    prepare_graph_for_triangulation(locus);
    ASSERT_EQ(locus->num_meetings, 10);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++) {
            int x = locus->meetings[i].nbr[j];
            int entered = locus->meetings[i].nbr_slot[j];
            ASSERT_GE(x, 4);
            Meeting *kink = &locus->meetings[x];
            if (entered == 3) {
                // The end the kink was spliced at: in at 3, out at 1, in again at 2.
                EXPECT_EQ(kink->nbr[1], x);
                EXPECT_EQ(kink->nbr_slot[1], 2);
            } else {
                EXPECT_EQ(entered, 0);
            }
            EXPECT_EQ(kink->component[0], 0);
        }
    free_graph(locus);
}

// Two disjoint pieces: one Reidemeister II move, between the last meeting
// the search from meeting 0 reaches (2) and the last it misses (5).
TEST(PrepareDiagram, DisjointPiecesGetOneReidemeisterMove)
{
    Locus *locus = locus_from_fixture("two_thetas.locus", 3, FALSE);
    prepare_graph_for_triangulation(locus);
    ASSERT_EQ(locus->num_meetings, 8);
    Meeting *x = &locus->meetings[6];
    Meeting *y = &locus->meetings[7];
    EXPECT_EQ(std::vector<int>(x->nbr, x->nbr + 4), (std::vector<int>{2, 5, 7, 7}));
    EXPECT_EQ(std::vector<int>(y->nbr, y->nbr + 4), (std::vector<int>{6, 3, 0, 6}));
    // Each strand keeps the component of its departing end on both crossings.
    EXPECT_EQ(std::vector<int>(x->component, x->component + 4), (std::vector<int>{0, 3, 0, 3}));
    EXPECT_EQ(std::vector<int>(y->component, y->component + 4), (std::vector<int>{0, 3, 0, 3}));
    free_graph(locus);
}

TEST(PrepareDiagram, FreeLoopsGetSelfJoinedCrossings)
{
    Locus *locus = locus_from_fixture("k4.locus", 3, FALSE);
    locus->num_free_loops = 2;
    add_nugatory_crossings_to_free_loops(locus);
    EXPECT_EQ(locus->num_free_loops, 0);
    ASSERT_EQ(locus->num_meetings, 6);
    EXPECT_EQ(locus->num_components, 6);
    for (int x = 4; x < 6; x++) {
        Meeting *crossing = &locus->meetings[x];
        EXPECT_EQ(crossing->is_vertex, 0);
        EXPECT_EQ(std::vector<int>(crossing->nbr, crossing->nbr + 4), std::vector<int>(4, x));
        EXPECT_EQ(std::vector<int>(crossing->nbr_slot, crossing->nbr_slot + 4), (std::vector<int>{3, 2, 1, 0}));
        EXPECT_EQ(std::vector<int>(crossing->component, crossing->component + 4), std::vector<int>(4, x));
    }
    free_graph(locus);
}

}  // namespace
