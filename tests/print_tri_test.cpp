// The edge-line writer: its exact line format, and the round trip through
// the reader (read, write the edge lines, re-read them under a header) that
// must give back the same gluings and singular data.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "print_tri.h"
#include "test_support.h"
#include "validator.h"

namespace {
std::string edge_lines_of(Triangulation *m)
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    printTri(m);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}


// Per tetrahedron edge in list order: the class's singular data and valence;
// then the classes themselves as a sorted multiset; then each cusp's cone
// points in list order.
std::string singular_data_of(Triangulation *m)
{
    std::string text;
    char item[64];
    std::vector<std::string> classes;
    for (Tetrahedron *t : all_tetrahedra(m)) {
        for (int e = 0; e < 6; e++) {
            EdgeClass *c = t->edge_class[e];
            std::snprintf(item, sizeof item, " %d/%d/%g/%d", c->is_singular, c->singular_index, c->singular_order,
                          c->order);
            text += item;
        }
        text += "\n";
    }
    for (EdgeClass *c : all_edge_classes(m)) {
        std::snprintf(item, sizeof item, "%d/%d/%g/%d", c->is_singular, c->singular_index, c->singular_order,
                      c->order);
        classes.push_back(item);
    }
    std::sort(classes.begin(), classes.end());
    for (const std::string &c : classes)
        text += c + " ";
    text += "\n";
    for (Cusp *c : all_cusps(m)) {
        text += "cusp " + std::to_string(c->index) + " chi " + std::to_string(c->euler_characteristic) + ":";
        for (int i = 0; i < c->num_cone_points; i++)
            text += " " + std::to_string(c->cone_points[i]);
        text += "\n";
    }
    return text;
}

void expect_round_trip(Triangulation *source, const std::string &what)
{
    std::string lines = edge_lines_of(source);
    Triangulation *again = read_triangulation_text("% ulk\nrewritten\n" + lines);
    ASSERT_NE(again, nullptr) << what << ":\n" << lines;
    EXPECT_EQ(again->num_tetrahedra, source->num_tetrahedra) << what;
    EXPECT_EQ(again->num_singular_arcs, source->num_singular_arcs) << what;
    EXPECT_EQ(gluing_fingerprint(again), gluing_fingerprint(source)) << what;
    EXPECT_EQ(singular_data_of(again), singular_data_of(source)) << what;
    // The same text ended by an empty line reads the same.
    Triangulation *closed = read_triangulation_text("% ulk\n\n" + lines + "\n");
    ASSERT_NE(closed, nullptr) << what;
    EXPECT_EQ(gluing_fingerprint(closed), gluing_fingerprint(source)) << what;
    free_triangulation(closed);
    free_triangulation(again);
}
}  // namespace

TEST(PrintTri, WritesTheEdgeLinesOfAFixture)
{
    // F1L as read. Its first class is the one at edge 0 of tetrahedron 1
    // (faces u, v: the file's second line); each line starts at the class's
    // incident edge and runs round it the other way from the file's line,
    // each token naming its left face first.
    Triangulation *m = read_fixture("F1L.tri");
    ASSERT_NE(m, nullptr);
    std::string lines = edge_lines_of(m);
    EXPECT_EQ(lines, " 1 2 4.000 1vu 2xu 1xw 2uv 1wv 2wx\n"
                     " 2 1 3.000 1wu 2vx 1ux 2uw 1xv 2wv\n");
    // The tetrahedra are numbered from 1 and keep that numbering.
    EXPECT_EQ(m->tet_list_begin.next->index, 1);
    EXPECT_EQ(m->tet_list_begin.next->next->index, 2);
    free_triangulation(m);
}

TEST(PrintTri, OneTetrahedronGluedToItselfNamesEachFacePairOnce)
{
    Triangulation *m = read_fixture("F2L.tri");
    ASSERT_NE(m, nullptr);
    std::string lines = edge_lines_of(m);
    int num_lines = static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
    EXPECT_EQ(num_lines, count_the_edge_classes(m));
    // Collect every token's face pair.
    std::vector<std::string> pairs;
    size_t pos = 0;
    while ((pos = lines.find(" 1", pos)) != std::string::npos) {
        if (pos + 4 <= lines.size() && std::isalpha(static_cast<unsigned char>(lines[pos + 2]))) {
            std::string pair = lines.substr(pos + 2, 2);
            std::sort(pair.begin(), pair.end());
            pairs.push_back(pair);
        }
        pos += 2;
    }
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, (std::vector<std::string>{"uv", "uw", "ux", "vw", "vx", "wx"})) << lines;
    free_triangulation(m);
}

TEST(PrintTri, SingularLabelAndOrderFields)
{
    struct FieldCase {
        int singular_index;
        double singular_order;
        const char *fields;
    };
    const FieldCase cases[] = {
        {1, 0.0, " 1 2 0.000 "},
        {-1, 1.0, " 1 0 1.000 "},
        {0, 3.5, " 1 1 3.500 "},
        {2, 12.0, " 1 3 12.000 "},
        {0, 2.0005, " 1 1 2.001 "},
    };
    for (const FieldCase &c : cases) {
        Triangulation *m = read_fixture("F2L.tri");
        ASSERT_NE(m, nullptr);
        EdgeClass *first = m->edge_list_begin.next;
        first->singular_index = c.singular_index;
        first->singular_order = c.singular_order;
        std::string lines = edge_lines_of(m);
        EXPECT_EQ(lines.substr(0, std::string(c.fields).size()), c.fields);
        free_triangulation(m);
    }
}

TEST(PrintTri, EmptyTriangulationWritesNothing)
{
    Triangulation *m = read_triangulation_text("% ulk\nx\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(edge_lines_of(m), "");
    free_triangulation(m);
}

TEST(PrintTri, RoundTripThroughTheReader)
{
    for (const char *fixture : {"F1.tri", "F1L.tri", "F2L.tri", "g7.tri"}) {
        Triangulation *m = read_fixture(fixture);
        ASSERT_NE(m, nullptr) << fixture;
        expect_round_trip(m, fixture);
        free_triangulation(m);
    }
}

TEST(PrintTri, RoundTripAfterMovesChangedTheListOrder)
{
    // 2-3 moves put new tetrahedra and classes in the middle of the lists;
    // the writer's numbering and walk must still describe the same gluings.
    Triangulation *m = read_fixture("g7.tri");
    ASSERT_NE(m, nullptr);
    const int moves[][2] = {{2, 2}, {5, 1}, {0, 3}, {8, 0}};
    for (const auto &move : moves) {
        Tetrahedron *t = m->tet_list_begin.next;
        for (int k = 0; k < move[0]; k++)
            t = t->next;
        if (two_to_three(t, static_cast<FaceIndex>(move[1]), &m->num_tetrahedra, FALSE) != result_ok)
            continue;
        ASSERT_EQ(invariant_faults(m, take_baseline(m)), "") << "the 2-3 move left inconsistent edge classes";
        expect_round_trip(m, "after a 2-3 move");
    }
    EXPECT_GT(m->num_tetrahedra, 7);
    free_triangulation(m);
}
