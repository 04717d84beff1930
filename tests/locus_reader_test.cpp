// The locus file and its graph: reading records, pairing edge ends,
// labelling arcs and components, and the files the front end refuses.

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "graph_complement.h"
#include "cusp_fixtures.h"
#include "kernel.h"
#include "locus_support.h"
#include "locusbuild.h"
#include "test_support.h"

namespace {

TEST(LocusReader, ReadsDegreeSignAndNeighbours)
{
    int **vertices = nullptr;
    const int start = malloc_calls();
    // A long first line is cut at 198 characters: its rest is read as data,
    // here the count. A marker is always consumed, "+" right before a number
    // included.
    std::string text = std::string(198, 'x') + "3\n4 +1 1 2 2\n4 - 2 2 0 0\n4 + 0 0 1 1\n";
    FILE *fp = open_locus_text(text);
    ASSERT_EQ(read_file(fp, &vertices), 3);
    EXPECT_EQ(malloc_calls(), start + 4);
    const std::vector<int> expected[3] = {{4, 1, 1, 1, 2, 2}, {4, -1, 2, 2, 0, 0}, {4, 1, 0, 0, 1, 1}};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(std::vector<int>(vertices[i], vertices[i] + 6), expected[i]) << "record " << i;
    for (int i = 0; i < 3; i++)
        my_free(vertices[i]);
    my_free(vertices);
}

TEST(LocusReader, CountMissingOrZeroLeavesTheFileOpen)
{
    for (const char *text : {"name\n0\n4 + 0 0 0 0\n", "name\nx\n", "name\n"}) {
        int **vertices = nullptr;
        const int start = malloc_calls();
        FILE *fp = open_locus_text(text);
        EXPECT_EQ(read_file(fp, &vertices), 0) << text;
        EXPECT_EQ(vertices, nullptr);
        EXPECT_EQ(malloc_calls(), start);
        // Still open: the stream can be read and closed here.
        std::rewind(fp);
        EXPECT_NE(std::fgetc(fp), EOF);
        EXPECT_EQ(std::fclose(fp), 0);
    }
}

// Two meetings joined by two parallel edges at positions 1, 2 of one record
// and 3, 0 of the other: position 1 pairs with 0, position 2 with 3.
TEST(LocusReader, ParallelEdgesPairFirstWithLast)
{
    int r0[] = {4, 1, 2, 1, 1, 3};
    int r1[] = {4, 1, 0, 2, 3, 0};
    int *vertices[] = {r0, r1};
    int nbr[4], nbr_slot[4], component[4], label[4];
    Meeting meeting = {0, 4, nbr_slot, component, label, FALSE, nullptr, nbr};
    get_meeting_info(&meeting, 0, 1, vertices);
    get_meeting_info(&meeting, 0, 2, vertices);
    EXPECT_EQ(meeting.nbr[1], 1);
    EXPECT_EQ(meeting.nbr_slot[1], 0);
    EXPECT_EQ(meeting.nbr[2], 1);
    EXPECT_EQ(meeting.nbr_slot[2], 3);
    EXPECT_EQ(meeting.label[1], -1);
    EXPECT_EQ(meeting.component[2], -1);
    // Seen from the other record the same edges pair back.
    get_meeting_info(&meeting, 1, 3, vertices);
    get_meeting_info(&meeting, 1, 0, vertices);
    EXPECT_EQ(meeting.nbr_slot[3], 2);
    EXPECT_EQ(meeting.nbr_slot[0], 1);
}

// A crossing of sign -1 listed (a, b, c, d) has slots 0..3 joined to
// (d, a, b, c); a neighbour of sign -1 shifts the slot it reports.
TEST(LocusReader, NegativeCrossingTurnsItsSlots)
{
    int **vertices = nullptr;
    ASSERT_EQ(read_file(open_locus_text("trefoil\n3\n4 - 1 1 2 2\n4 - 2 2 0 0\n4 - 0 0 1 1\n"), &vertices), 3);
    int nbr[4], nbr_slot[4], component[4], label[4];
    Meeting meeting = {0, 4, nbr_slot, component, label, FALSE, nullptr, nbr};
    for (int slot = 0; slot < 4; slot++)
        get_meeting_info(&meeting, 0, slot, vertices);
    EXPECT_EQ(std::vector<int>(nbr, nbr + 4), (std::vector<int>{2, 1, 1, 2}));
    // Positions 0, 1 (slots 1, 2) of record 0 meet positions 3, 2 of record
    // 1, which are its slots 0 and 3.
    EXPECT_EQ(nbr_slot[1], 0);
    EXPECT_EQ(nbr_slot[2], 3);
    for (int i = 0; i < 3; i++)
        my_free(vertices[i]);
    my_free(vertices);
}

// "4 - a b c d" builds the meeting of "4 + d a b c": the figure-eight
// written both ways gives the same graph.
TEST(LocusReader, NegativeCrossingIsThePositiveOneTurned)
{
    Locus *plus = locus_from_fixture("figure_eight.locus", -1, FALSE);
    Locus *minus = locus_from_text("figure-eight, turned\n4\n4 - 3 1 1 2\n4 - 2 0 0 3\n4 - 3 3 0 1\n4 - 2 2 1 0\n",
                                   -1, FALSE);
    ASSERT_EQ(minus->num_meetings, plus->num_meetings);
    for (int i = 0; i < plus->num_meetings; i++) {
        Meeting *a = &plus->meetings[i], *b = &minus->meetings[i];
        EXPECT_EQ(std::vector<int>(a->nbr, a->nbr + 4), std::vector<int>(b->nbr, b->nbr + 4)) << i;
        EXPECT_EQ(std::vector<int>(a->nbr_slot, a->nbr_slot + 4), std::vector<int>(b->nbr_slot, b->nbr_slot + 4)) << i;
        EXPECT_EQ(std::vector<int>(a->component, a->component + 4), std::vector<int>(b->component, b->component + 4));
    }
    free_graph(plus);
    free_graph(minus);
}

// Labels 0..5 of K4: vertex 0's three arcs first, then vertex 1's two new
// ones, then vertex 2's; each graph vertex a component of its own.
TEST(LocusLabels, CompleteGraphOnFourVertices)
{
    Locus *locus = locus_from_fixture("k4.locus", 3, FALSE);
    ASSERT_NE(locus, nullptr);
    EXPECT_EQ(locus->num_components, 4);
    std::vector<std::pair<int, int>> arc_ends(6, {-1, -1});
    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *m = &locus->meetings[i];
        for (int j = 0; j < m->valence; j++) {
            EXPECT_EQ(m->component[j], i);
            if (m->label[j] >= 0)
                arc_ends[m->label[j]] = {m->nbr[j], i};
        }
    }
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 2}, {2, 3}};
    EXPECT_EQ(arc_ends, expected);
    free_graph(locus);
}

// A knot without vertices: with the torus flag one component and no label;
// without it a 2-valent vertex appended, its slot 0 labelled.
TEST(LocusLabels, VertexFreeLoop)
{
    Locus *torus = locus_from_fixture("trefoil.locus", 0, TRUE);
    EXPECT_EQ(torus->num_meetings, 3);
    EXPECT_EQ(torus->num_components, 1);
    for (int i = 0; i < 3; i++)
        for (int s = 0; s < 4; s++) {
            EXPECT_EQ(torus->meetings[i].component[s], 0);
            EXPECT_EQ(torus->meetings[i].label[s], -2);
        }
    free_graph(torus);

    Locus *spliced = locus_from_fixture("trefoil.locus", 0, FALSE);
    ASSERT_EQ(spliced->num_meetings, 4);
    EXPECT_EQ(spliced->num_components, 1);
    Meeting *v = &spliced->meetings[3];
    EXPECT_EQ(v->is_vertex, 1);
    EXPECT_EQ(v->valence, 2);
    EXPECT_EQ(v->label[0], 0);
    EXPECT_EQ(v->label[1], -1);
    // The vertex sits in the strand where crossing 0's slot 0 was.
    EXPECT_EQ(v->nbr[0], 0);
    EXPECT_EQ(v->nbr_slot[0], 0);
    EXPECT_EQ(spliced->meetings[0].nbr[0], 3);
    free_graph(spliced);
}

// Unlabelled: one component per connected piece of the spatial graph.
TEST(LocusLabels, ComponentsAreConnectedPieces)
{
    struct Case {
        const char *file;
        int num_components;
    } cases[] = {{"k4.locus", 1}, {"two_thetas.locus", 2}, {"borromean.locus", 3}, {"figure_eight.locus", 1}};
    for (const Case &c : cases) {
        Locus *locus = locus_from_fixture(c.file, -1, FALSE);
        EXPECT_EQ(locus->num_components, c.num_components) << c.file;
        for (int i = 0; i < locus->num_meetings; i++)
            for (int s = 0; s < locus->meetings[i].valence; s++)
                EXPECT_EQ(locus->meetings[i].label[s], -1);
        free_graph(locus);
    }
}

// Along each strand of the figure-eight the crossings alternate: under
// (entered at slot 0 or 2, as the file lists them from an under end) and
// over.
TEST(LocusLabels, FigureEightAlternates)
{
    Locus *locus = locus_from_fixture("figure_eight.locus", -1, FALSE);
    ASSERT_EQ(locus->num_meetings, 4);
    int meeting = 0, slot = 0, passes = 0;
    std::vector<int> parities;
    do {
        int entered = locus->meetings[meeting].nbr_slot[slot];
        meeting = locus->meetings[meeting].nbr[slot];
        parities.push_back(entered % 2);
        slot = (entered + 2) % 4;
    } while ((meeting != 0 || slot != 0) && ++passes < 100);
    ASSERT_EQ(parities.size(), 8u);
    for (size_t k = 1; k < parities.size(); k++)
        EXPECT_NE(parities[k], parities[k - 1]) << "passage " << k;
    free_graph(locus);
}

// Files the front end refuses: one fatal line, status 1, well within the
// time limit.
struct MalformedCase {
    const char *name;
    std::string text;
    double order;
    const char *function;
    const char *file;
};

void PrintTo(const MalformedCase &c, std::ostream *out) { *out << c.name; }

const std::string subdivided_theta = "3 v 1 1 2\n3 v 0 0 2\n2 v 0 1\n";
const std::string trefoil = "4 + 1 1 2 2\n4 + 2 2 0 0\n4 + 0 0 1 1\n";

const MalformedCase malformed_cases[] = {
    {"count_zero", "name\n0\n", 3, "graph2manifold", "graph2manifold"},
    {"count_not_a_number", "name\nx\n", 3, "graph2manifold", "graph2manifold"},
    {"count_negative", "name\n-3\n" + trefoil, 3, "read_file", "locusbuild"},
    {"count_larger_than_the_file", "name\n2000000000\n" + trefoil, 3, "read_file", "locusbuild"},
    {"crossing_of_degree_3", "name\n3\n3 + 1 1 2\n" + trefoil, 3, "read_file", "locusbuild"},
    {"vertex_of_degree_0", "name\n4\n" + subdivided_theta + "0 v\n", 3, "read_file", "locusbuild"},
    {"vertex_without_marker", "name\n3\n3 1 1 2\n3 v 0 0 2\n2 v 0 1\n", 3, "read_file", "locusbuild"},
    {"index_out_of_range", "name\n3\n3 v 1 1 7\n3 v 0 0 2\n2 v 0 1\n", 3, "read_file", "locusbuild"},
    {"record_cut_short", "name\n3\n3 v 1 1 2\n3 v 0 0 2\n2 v 0", 3, "read_file", "locusbuild"},
    {"degree_one_vertices", "name\n2\n1 v 1\n1 v 0\n", 3, "get_meeting_info", "locusbuild"},
    {"hopf_two_crossings", "name\n2\n4 + 1 1 1 1\n4 + 0 0 0 0\n", -1, "get_meeting_info", "locusbuild"},
    {"theta_without_crossings", "name\n2\n3 v 1 1 1\n3 v 0 0 0\n", -1, "get_meeting_info", "locusbuild"},
    {"pairing_not_mutual", "name\n3\n4 + 0 1 2 2\n4 + 2 2 0 0\n4 + 0 0 1 1\n", 3, "get_meeting_info", "locusbuild"},
    {"rotation_not_planar", locus_fixture("k4_not_planar.locus"), 3, "plantri2locus", "locusbuild"},
};

class MalformedLocus : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedLocus, IsOneFatalLine)
{
    const MalformedCase &c = GetParam();
    ChildResult result = run_in_child([&] {
        alarm(20);
        int num_vertices;
        graph2manifold(open_locus_text(c.text), c.order, &num_vertices, FALSE);
    });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, fatal_line(c.function, c.file));
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedLocus, ::testing::ValuesIn(malformed_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

}  // namespace
