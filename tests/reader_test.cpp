// The triangulation text reader: the header, the verification (contradictory
// gluings and oversized numbers included), the build of the fixtures, the
// rules for where the data ends, and the release of everything it allocates.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "dedup_forms.h"
#include "hand_built.h"
#include "lists.h"
#include "kernel.h"
#include "triangulations.h"
#include "test_support.h"
#include "triangulation_text.h"

namespace {
// A file opens with the exact line "% ulk"; the line after it is skipped whatever it holds, so "x"
// merely fills the place.
const std::string header = "% ulk\nx\n";
// An edge line holds an edge number, a label, a cone order and then tokens. A token is a
// tetrahedron number counted from 1 and two face letters, u v w x standing for faces 0 to 3, and
// names the edge where those faces meet. The two lines together hold 12 tokens, the six face pairs
// of each of two tetrahedra once each, which is what verification demands; the cases below break
// or bend one detail of this text at a time.
const std::string F1_line1 = "1 0 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n";
const std::string F1_line2 = " 2 0 1.000 1uw 2vw 1vx 2wu 1xu 2xv\n";
const std::string F1_text = header + F1_line1 + F1_line2;

std::string fixture(const char *name) { return file_contents(test_data_path(name)); }

// One group of four digits per face, the digits being the images of 0, 1, 2, 3 in turn. "2310"
// sends 0 to 2, 1 to 3, 2 to 1 and 3 to 0, so as the gluing of face 0 it leads to face 2 of the
// neighbour.
std::string gluings_of(Tetrahedron *tet)
{
    std::string text;
    for (int f = 0; f < 4; f++)
        text += (f ? " " : "") + digits_of_permutation(tet->gluing[f]);
    return text;
}

// Classes are written as list positions, not pointers, so that the strings of two separately built
// triangulations can be compared with each other and with literals.
std::string edge_classes_of(Triangulation *manifold, Tetrahedron *tet)
{
    std::string text;
    for (int e = 0; e < 6; e++)
        text += (e ? " " : "") + std::to_string(list_position(manifold, tet->edge_class[e]));
    return text;
}

std::string cusps_of(Triangulation *manifold, Tetrahedron *tet)
{
    std::string text;
    for (int v = 0; v < 4; v++)
        text += (v ? " " : "") + std::to_string(list_position(manifold, tet->cusp[v]));
    return text;
}

// The entries are singular indices of edge classes, one for each end of a singular edge at this
// cusp. In F1L both singular classes run from the one cusp back to itself, hence "[1,1,0,0]".
std::string cone_points_of(Cusp *cusp)
{
    std::string text = "[";
    for (int k = 0; k < cusp->num_cone_points; k++)
        text += (k ? "," : "") + std::to_string(cusp->cone_points[k]);
    return text + "]";
}

// Neighbours mutual and gluings inverse across every face.
void expect_mutual_gluings(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++) {
            // The assertion stops this helper before the null neighbour is followed below; it does
            // not stop the calling test.
            ASSERT_NE(tet->neighbor[f], nullptr);
            int g = evaluate_permutation(tet->gluing[f], f);
            EXPECT_EQ(tet->neighbor[f]->neighbor[g], tet);
            EXPECT_EQ(tet->neighbor[f]->gluing[g], inverse_permutation[tet->gluing[f]]);
            // With every gluing odd, the vertex numbering gives all the tetrahedra one common
            // orientation. For example 2310 has five inversions, so its parity is 1.
            EXPECT_EQ(parity[tet->gluing[f]], 1) << "every gluing the reader makes is odd";
        }
}

// Same gluings, neighbours, edge classes (with singular data) and cusps.
void expect_same_build(Triangulation *m0, Triangulation *m1)
{
    // A null argument is the sign of a refused text. The assertions return from this helper only,
    // so the caller still goes on to free both triangulations.
    ASSERT_NE(m0, nullptr);
    ASSERT_NE(m1, nullptr);
    ASSERT_EQ(m0->num_tetrahedra, m1->num_tetrahedra);
    for (int k = 0; k < m0->num_tetrahedra; k++) {
        Tetrahedron *t0 = tet_at(m0, k), *t1 = tet_at(m1, k);
        EXPECT_EQ(gluings_of(t0), gluings_of(t1));
        // The neighbours belong to different triangulations and can never be equal as pointers, so
        // their places in the two lists are compared.
        for (int f = 0; f < 4; f++)
            EXPECT_EQ(list_position(m0, t0->neighbor[f]), list_position(m1, t1->neighbor[f]));
        EXPECT_EQ(edge_classes_of(m0, t0), edge_classes_of(m1, t1));
        EXPECT_EQ(cusps_of(m0, t0), cusps_of(m1, t1));
    }
    ASSERT_EQ(list_count(all_edge_classes(m0)), list_count(all_edge_classes(m1)));
    for (int k = 0; k < list_count(all_edge_classes(m0)); k++) {
        EdgeClass *e0 = edge_class_at(m0, k), *e1 = edge_class_at(m1, k);
        EXPECT_EQ(e0->order, e1->order);
        EXPECT_EQ(e0->singular_index, e1->singular_index);
        EXPECT_EQ(e0->singular_order, e1->singular_order);
    }
    EXPECT_EQ(m0->num_singular_arcs, m1->num_singular_arcs);
    EXPECT_EQ(m0->num_cusps, m1->num_cusps);
}

// Reads text in a child, bounded in time, and reports whether a
// triangulation came back (status 0: none, 3: one).
ChildResult read_in_child(const std::string &text)
{
    return run_in_child([&] {
        // A read that hangs is killed by the alarm signal and shows up as a wrong exit status
        // instead of blocking the whole test run.
        alarm(10);
        Triangulation *manifold = read_triangulation_text(text);
        // Status 3 keeps success apart from 1, the status of a fatal error in the reader, and from
        // 0, a normal return without a triangulation.
        std::exit(manifold == nullptr ? 0 : 3);
    });
}

// Takes its own copy because fmemopen wants a writable buffer, which must outlive the stream;
// hence the fclose before returning. The result is not verified, and the caller releases it with
// freeEdgeFormat.
TriangulationText *parse(std::string text)
{
    FILE *fp = fmemopen(text.data(), text.size(), "r");
    TriangulationText *parsed = readEdgeFormat(fp);
    std::fclose(fp);
    return parsed;
}

// The numbers appear as stored, tetrahedra counted from 0: the text "1uv" is printed as "(0,0,1)".
std::string tokens_of(const EdgeLine *line)
{
    std::string text;
    for (const EdgeToken *token = line->first_token; token != nullptr; token = token->next)
        text += "(" + std::to_string(token->tet) + "," + std::to_string(token->face1) + "," +
                std::to_string(token->face2) + ")";
    return text;
}

const char bad_file_line[] = "A fatal error has occurred in the function bad file() in the file poo.\n";
}

// --- header ---------------------------------------------------------------------

struct HeaderCase {
    const char *name;
    std::string text;
};

// The first line must match to the byte, its newline included; even a trailing blank or a carriage
// return is refused. Unlike a failed verification this ends the process, so each case has to run
// in a child.
TEST(Reader, WrongHeaderIsFatal)
{
    const HeaderCase bad_headers[] = {
        {"empty file", ""},
        {"no newline", "% ulk"},
        {"trailing blank", "% ulk \nx\n"},
        {"carriage return", "% ulk\r\nx\n"},
        {"upper case", "% ULK\nx\n"},
        {"no blank", "%ulk\nx\n"},
        {"leading blank", " % ulk\nx\n"},
        {"second line first", "x\n% ulk\n"},
        {"overlong header", "% ulk" + std::string(2100, ' ') + "\nx\n"},
    };
    for (const HeaderCase &c : bad_headers) {
        ChildResult result = read_in_child(c.text);
        EXPECT_EQ(result.exit_status, 1) << c.name;
        EXPECT_EQ(result.err, bad_file_line) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
    }
}

// No edge lines at all is a valid input and gives an empty triangulation, not null. The second
// line may hold anything and may even be absent.
TEST(Reader, HeaderAndSecondLineOnlyGiveEmptyTriangulation)
{
    for (const std::string &text : {std::string("% ulk\nanything at all\n"), std::string("% ulk\n")}) {
        Triangulation *manifold = read_triangulation_text(text);
        ASSERT_NE(manifold, nullptr);
        EXPECT_EQ(manifold->num_tetrahedra, 0);
        // In an empty list the begin sentinel points straight at the end sentinel.
        EXPECT_EQ(manifold->tet_list_begin.next, &manifold->tet_list_end);
        EXPECT_EQ(list_count(all_edge_classes(manifold)), 0);
        EXPECT_EQ(list_count(all_cusps(manifold)), 0);
        EXPECT_EQ(manifold->num_cusps, 0);
        free_triangulation(manifold);
    }
}

// --- verification -------------------------------------------------------------------

struct VerificationCase {
    const char *name;
    std::string text;
};

TEST(Reader, FailedVerificationGivesNoTriangulation)
{
    // Each tetrahedron from 1 up to the highest one named needs its six face pairs exactly once,
    // and positive labels must run from 1 without a gap. The numbers beyond int are picked so that
    // wrapping to 32 bits would hide them: 4294967298 would become 2 and restore the correct token
    // 2xv, 4294967297 would become the good label 1, and -4294967297 would become -1, a label that
    // is allowed.
    const VerificationCase invalid[] = {
        {"token with equal faces", header + "1 0 1.000 1uu 2xw 1vw 2vu 1wx 2ux\n" + F1_line2},
        {"face pair twice, both orders", header + F1_line1 + " 2 0 1.000 1uw 2vw 1vx 2uv 1xu 2xv\n"},
        {"face pair twice, same order", header + "1 0 1.000 1uv 2xw 1uv 2vu 1wx 2ux\n" + F1_line2},
        {"tetrahedron 0", header + "1 0 1.000 0uv\n"},
        {"negative tetrahedron", header + "1 0 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n 2 0 1.000 1uw -2vw 1vx 2wu 1xu 2xv\n"},
        {"skipped tetrahedron number", header + "1 0 1.000 1uv 3xw 1vw 3vu 1wx 3ux\n 2 0 1.000 1uw 3vw 1vx 3wu 1xu 3xv\n"},
        {"missing face pair", header + F1_line1 + " 2 0 1.000 1uw 2vw 1vx 2wu 1xu\n"},
        {"line without tokens", F1_text + " 3 0 1.000"},
        {"labels 1 and 3", header + "1 1 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n 2 3 1.000 1uw 2vw 1vx 2wu 1xu 2xv\n"},
        {"one huge tetrahedron number", header + "1 0 1.000 2000000000uv\n"},
        {"tetrahedron number beyond int", header + "1 0 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n 2 0 1.000 1uw 2vw 1vx 2wu 1xu 4294967298xv\n"},
        {"label beyond int", header + "1 4294967297 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n" + F1_line2},
        {"negative label beyond int", header + "1 -4294967297 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n" + F1_line2},
        {"label one below the least int", header + "1 -2147483649 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n" + F1_line2},
        {"tetrahedron number the least int", header + F1_line1 + " 2 0 1.000 1uw 2vw 1vx 2wu 1xu -2147483648xv\n"},
        {"edge number beyond int", header + "99999999999 0 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n" + F1_line2},
        {"empty line before the second edge line", header + F1_line1 + "\n" + F1_line2},
        {"blank after the last token", header + "1 0 1.000 1uv 2xw 1vw 2vu 1wx 2ux \n" + F1_line2},
        {"C1: neighbours not mutual", fixture("C1.tri")},
        {"C2: one face glued two ways", fixture("C2.tri")},
    };
    for (const VerificationCase &c : invalid) {
        ChildResult result = read_in_child(c.text);
        // Status 0 means the reader returned null after its message; the process was not ended as
        // it is for a wrong header. The child's time limit matters for the case of tetrahedron
        // 2000000000, where work in proportion to that number would take too long.
        EXPECT_EQ(result.exit_status, 0) << c.name;
        EXPECT_EQ(result.err, "failed to verify tri\n") << c.name;
    }
}

TEST(Reader, VerificationAcceptsWhatTheRulesAllow)
{
    // These mark the near side of the same limits. Labels need not come in order, a negative label
    // is as good as 0 down to the least int, and edge numbers may repeat or take any int value.
    // Line breaks count as blanks between the first three fields, though not after a token.
    const VerificationCase valid[] = {
        {"F1", F1_text},
        {"labels 2 and 1", header + "1 2 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n 2 1 1.000 1uw 2vw 1vx 2wu 1xu 2xv\n"},
        {"negative label counts as not singular", header + "1 -4 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n" + F1_line2},
        {"label the least int", header + "1 -2147483648 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n" + F1_line2},
        {"edge numbers at both ends of int", header + "-2147483648 0 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n 2147483647 0 1.000 1uw 2vw 1vx 2wu 1xu 2xv\n"},
        {"repeated edge numbers", header + "7 0 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n 7 0 1.000 1uw 2vw 1vx 2wu 1xu 2xv\n"},
        {"first line starting with a blank", header + " " + F1_line1 + F1_line2},
        {"fields across lines", header + "1\n0\n1.000 1uv 2xw 1vw 2vu 1wx 2ux\n" + F1_line2},
        {"order written with 600 digits", header + "1 1 3." + std::string(600, '0') + " 1uv 2xw 1vw 2vu 1wx 2ux\n" + F1_line2},
    };
    for (const VerificationCase &c : valid) {
        ChildResult result = read_in_child(c.text);
        EXPECT_EQ(result.exit_status, 3) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
    }
}

TEST(Reader, VerifyEdgeFormatOnParsedText)
{
    // The parse alone accepts contradictory gluings; verification refuses them.
    TriangulationText *text = parse(fixture("C2.tri"));
    EXPECT_EQ(text->num_tetrahedra, 2);
    EXPECT_EQ(verifyEdgeFormat(text), 0);
    freeEdgeFormat(text);

    text = parse(F1_text);
    EXPECT_EQ(verifyEdgeFormat(text), 1);
    freeEdgeFormat(text);

    // With no edge lines there is nothing to contradict, so verification must return 1 here for
    // the header-only file to give an empty triangulation.
    text = parse(header);
    EXPECT_EQ(text->first_edge, nullptr);
    EXPECT_EQ(text->num_tetrahedra, 0);
    EXPECT_EQ(verifyEdgeFormat(text), 1);
    freeEdgeFormat(text);
}

// --- the build of the fixtures ------------------------------------------------------

struct ExpectedBuild {
    const char *fixture;
    std::vector<std::string> gluings;          // per tetrahedron, faces 0..3
    std::vector<std::string> neighbors;        // per tetrahedron, list positions
    std::vector<std::string> edge_classes;     // per tetrahedron, class positions of edges 0..5
    std::vector<int> order;                    // per class
    std::vector<int> singular_index;           // per class
    std::vector<double> singular_order;        // per class
    int num_singular_arcs;
    std::vector<std::string> cusps;            // per tetrahedron, cusp positions of vertices 0..3
    std::vector<int> euler_characteristic;     // per cusp
    std::vector<std::string> cone_points;      // per cusp
};

TEST(Reader, BuildsFixturesExactly)
{
    // The entries can be checked against each other. The order of a class is the number of times
    // it occurs among the tetrahedra's edges: F2L's "0 1 1 1 1 2" gives the orders 1, 4, 1, and
    // the orders add up to six per tetrahedron. The Euler characteristic leaves cone points out of
    // account: F1L's cusp has four of them and still has 0, like F1's. F2L's first cusp has 3
    // vertices, 3 edges and 2 triangles, so 3 - 3 + 2 = 2.
    const ExpectedBuild expected[] = {
        {"F1.tri",
         {"2310 3012 1230 3201", "1230 2310 3201 3012"},
         {"1 1 1 1", "0 0 0 0"},
         {"0 1 1 0 1 0", "0 1 0 1 1 0"},
         {6, 6}, {-1, -1}, {1.0, 1.0}, 0,
         {"0 0 0 0", "0 0 0 0"},
         {0}, {"[]"}},
        {"F1L.tri",
         {"2310 3012 1230 3201", "1230 2310 3201 3012"},
         {"1 1 1 1", "0 0 0 0"},
         {"0 1 1 0 1 0", "0 1 0 1 1 0"},
         {6, 6}, {1, 0}, {4.0, 3.0}, 2,
         {"0 0 0 0", "0 0 0 0"},
         {0}, {"[1,1,0,0]"}},
        {"F2L.tri",
         {"1023 1023 0132 0132"},
         {"0 0 0 0"},
         {"0 1 1 1 1 2"},
         {1, 4, 1}, {1, 0, -1}, {3.0, 2.0, 1.0}, 2,
         {"0 0 1 1"},
         {2, 2}, {"[0]", "[1,1,0]"}},
    };
    for (const ExpectedBuild &x : expected) {
        SCOPED_TRACE(x.fixture);
        Triangulation *manifold = read_triangulation_text(fixture(x.fixture));
        ASSERT_NE(manifold, nullptr);
        // Asserted before the loop, since k also indexes the expected vectors and more tetrahedra
        // would read past their ends.
        ASSERT_EQ(manifold->num_tetrahedra, static_cast<int>(x.gluings.size()));
        expect_mutual_gluings(manifold);
        for (int k = 0; k < manifold->num_tetrahedra; k++) {
            Tetrahedron *tet = tet_at(manifold, k);
            EXPECT_EQ(gluings_of(tet), x.gluings[k]);
            std::string neighbors;
            for (int f = 0; f < 4; f++)
                neighbors += (f ? " " : "") + std::to_string(list_position(manifold, tet->neighbor[f]));
            EXPECT_EQ(neighbors, x.neighbors[k]);
            EXPECT_EQ(edge_classes_of(manifold, tet), x.edge_classes[k]);
            // As every gluing is odd, all six edges of every tetrahedron can be seen right-handed
            // by their classes at once.
            for (int e = 0; e < 6; e++)
                EXPECT_EQ(tet->edge_orientation[e], right_handed);
            EXPECT_EQ(cusps_of(manifold, tet), x.cusps[k]);
        }
        ASSERT_EQ(list_count(all_edge_classes(manifold)), static_cast<int>(x.order.size()));
        for (size_t k = 0; k < x.order.size(); k++) {
            EdgeClass *edge = edge_class_at(manifold, static_cast<int>(k));
            EXPECT_EQ(edge->order, x.order[k]);
            EXPECT_EQ(edge->singular_index, x.singular_index[k]);
            // The flag and the index must agree: is_singular is TRUE exactly where singular_index
            // is not negative.
            EXPECT_EQ(edge->is_singular, x.singular_index[k] >= 0 ? TRUE : FALSE);
            EXPECT_EQ(edge->singular_order, x.singular_order[k]);
        }
        EXPECT_EQ(manifold->num_singular_arcs, x.num_singular_arcs);
        ASSERT_EQ(list_count(all_cusps(manifold)), static_cast<int>(x.euler_characteristic.size()));
        EXPECT_EQ(manifold->num_cusps, static_cast<int>(x.euler_characteristic.size()));
        EXPECT_EQ(manifold->num_or_cusps, manifold->num_cusps);
        EXPECT_EQ(manifold->num_nonor_cusps, 0);
        for (size_t k = 0; k < x.euler_characteristic.size(); k++) {
            Cusp *cusp = cusp_at(manifold, static_cast<int>(k));
            EXPECT_EQ(cusp->index, static_cast<int>(k));
            EXPECT_EQ(cusp->is_finite, FALSE);
            EXPECT_EQ(cusp->euler_characteristic, x.euler_characteristic[k]);
            // The array is there even for F1, whose cusp has no cone points; the dedup form
            // differs and leaves the pointer null.
            EXPECT_NE(cusp->cone_points, nullptr);
            EXPECT_EQ(cone_points_of(cusp), x.cone_points[k]);
        }
        // The reader only builds. It leaves the orientability unknown although its gluings are all
        // odd, gives no name, and marks both structures as not yet solved.
        EXPECT_EQ(manifold->orientability, orientability_unknown);
        EXPECT_EQ(manifold->name, nullptr);
        EXPECT_EQ(manifold->solution_type[complete], solution_none);
        EXPECT_EQ(manifold->solution_type[filled], solution_none);
        free_triangulation(manifold);
    }
}

TEST(Reader, LabelZeroIsNotSingularWhateverTheOrder)
{
    // The order 7.5 is parsed but dropped: with label 0 the class gets 1.0, the order of an edge
    // without a cone angle.
    Triangulation *manifold = read_triangulation_text(header + "1 0 7.500 1uv 2xw 1vw 2vu 1wx 2ux\n" + F1_line2);
    ASSERT_NE(manifold, nullptr);
    EdgeClass *edge = edge_class_at(manifold, 0);
    EXPECT_EQ(edge->is_singular, FALSE);
    EXPECT_EQ(edge->singular_order, 1.0);
    EXPECT_EQ(edge->singular_index, -1);
    EXPECT_EQ(manifold->num_singular_arcs, 0);
    free_triangulation(manifold);
}

TEST(Reader, EdgeNumbersAndLineOrderDoNotChangeTheBuild)
{
    Triangulation *reference = read_triangulation_text(F1_text);
    // Both lines are numbered 5, so a reader that took these numbers as keys would merge the two
    // classes or misplace them.
    Triangulation *renumbered = read_triangulation_text(header + "5 0 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n 5 0 1.000 1uw 2vw 1vx 2wu 1xu 2xv\n");
    expect_same_build(reference, renumbered);
    free_triangulation(renumbered);
    free_triangulation(reference);
}

// --- where the data ends -------------------------------------------------------------

TEST(Reader, EndOfDataRules)
{
    Triangulation *reference = read_triangulation_text(F1_text);
    // Each text begins with all of F1 and then adds something that must not count. Were the lines
    // for tetrahedron 3 read as data, its missing face pairs would make verification fail and the
    // result would be null. A number beyond int is refused only when the rest of its line or token
    // follows; alone it is just the end of the data.
    const VerificationCase same_as_F1[] = {
        {"end of file without an empty line", F1_text},
        {"no newline after the last token", header + F1_line1 + F1_line2.substr(0, F1_line2.size() - 1)},
        {"empty line stops the data", F1_text + "\n 3 1 2.000 3uv 3wx\n"},
        {"text that is no number stops the data", F1_text + " end of the data\n 3 1 2.000 3uv\n"},
        {"an incomplete edge line stops the data", F1_text + " 3 1\n"},
        {"an edge number beyond int without the other fields", F1_text + " 99999999999 end\n"},
        {"a tetrahedron number beyond int without its letters",
         header + F1_line1 + F1_line2.substr(0, F1_line2.size() - 1) + " 99999999999"},
    };
    for (const VerificationCase &c : same_as_F1) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = read_triangulation_text(c.text);
        expect_same_build(reference, manifold);
        free_triangulation(manifold);
    }
    free_triangulation(reference);
}

TEST(Reader, ReadPositionIsLeftAfterTheData)
{
    struct Case {
        const char *name;
        std::string text;
        int next_char;
    };
    // An empty line is used up along with the data, so the next character is R. Before a word the
    // blank is used up but the word is not, so the next character is e. A caller can thus go on
    // reading whatever follows the triangulation.
    const Case cases[] = {
        {"after the empty line", F1_text + "\nREST", 'R'},
        {"at the text that is no number", F1_text + " end", 'e'},
        {"at the end of the file", F1_text, EOF},
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        FILE *fp = fmemopen(text.data(), text.size(), "r");
        ASSERT_NE(fp, nullptr);
        // The stream stays open and belongs to the caller, which is what makes the position
        // afterwards observable.
        Triangulation *manifold = readTriangulation(fp);
        EXPECT_NE(manifold, nullptr) << c.name;
        EXPECT_EQ(std::fgetc(fp), c.next_char) << c.name;
        std::fclose(fp);
        free_triangulation(manifold);
    }
}

// --- the character rules of the parse ---------------------------------------------

TEST(Reader, ParseOfEdgeLines)
{
    // Two tokens on a line would never pass verification, but the parse alone does not mind. The
    // expected values are the stored forms: edge number 3 becomes index 2, and label 0 becomes
    // singular index -1 with order 1.0.
    TriangulationText *text = parse(header + "1 0 1.000 1uv 2xw\n 3 0 1.000 1uv 2wx\n");
    ASSERT_NE(text->first_edge, nullptr);
    EdgeLine *second = text->first_edge->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->index, 2);
    EXPECT_EQ(second->singular_index, -1);
    EXPECT_EQ(second->singular_order, 1.0);
    EXPECT_EQ(tokens_of(second), "(0,0,1)(1,2,3)");
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(text->num_tetrahedra, 2);
    freeEdgeFormat(text);

    // A blank between number and letters is the first face (3); the second
    // letter is then the character after the token.
    text = parse(header + "4 2 3.500 2 uv 1xw\n");
    EXPECT_EQ(text->first_edge->index, 3);
    EXPECT_EQ(text->first_edge->singular_index, 1);
    EXPECT_EQ(text->first_edge->singular_order, 3.5);
    EXPECT_EQ(tokens_of(text->first_edge), "(1,3,0)(0,3,2)");
    freeEdgeFormat(text);

    // A blank after the last token carries the parse into the next line: its
    // edge number becomes a token's tetrahedron.
    text = parse(header + "1 0 1.000 1uv \n 2 0 1.000 1wx\n");
    // Any character but a newline after a token lets the line go on. After "1uv" comes a blank, so
    // "2 0" is read as tetrahedron 2 with two letters that name face 3, giving (1,3,3). The next
    // blank is passed, "1.0" gives (0,3,3), the 0 after it is passed, "0 1" gives (-1,3,3), w is
    // passed, and x, being no number, ends the tokens.
    EXPECT_EQ(tokens_of(text->first_edge), "(0,0,1)(1,3,3)(0,3,3)(-1,3,3)");
    freeEdgeFormat(text);

    // Cone orders as a formatted read of a real number takes them, however
    // long; an exponent letter without digits is taken and adds nothing.
    struct OrderCase {
        std::string field;
        double order;
    };
    // The values are compared for exact equality, so the conversion must yield the very double the
    // compiler makes of the constant, for 2E-1 as for 25 placed behind 20 decimal zeros, which is
    // 2.5e-21.
    const OrderCase orders[] = {
        {"3." + std::string(600, '0'), 3.0},
        {"0." + std::string(20, '0') + "25", 2.5e-21},
        {std::string(300, '0') + "2.5e1", 25.0},
        {"+.5", 0.5},
        {"4.", 4.0},
        {"2E-1", 0.2},
        {"7e", 7.0},
        {"7e+", 7.0},
    };
    for (const OrderCase &c : orders) {
        text = parse(header + "1 1 " + c.field + " 1uv\n");
        ASSERT_NE(text->first_edge, nullptr) << c.field;
        EXPECT_EQ(text->first_edge->singular_order, c.order) << c.field;
        // The token shows that the order field ended where it should: had "7e" or "7e+" left a
        // character unread, 1uv would not be parsed as it is.
        EXPECT_EQ(tokens_of(text->first_edge), "(0,0,1)") << c.field;
        freeEdgeFormat(text);
    }

    // Any letter other than u, v, w names face 3.
    text = parse(header + "1 0 1.000 1ux 1u? 1wQ\n");
    EXPECT_EQ(tokens_of(text->first_edge), "(0,0,3)(0,0,3)(0,2,3)");
    freeEdgeFormat(text);
}

// --- memory --------------------------------------------------------------------------

TEST(Reader, ReadThenFreeLeavesTheAllocationCountUnchanged)
{
    // Texts that build, that parse but fail verification, and that hold no edges at all, so that
    // the release is checked on each of these ways out of the reader.
    const std::vector<std::string> texts = {
        fixture("F1.tri"), fixture("F1L.tri"), fixture("F2L.tri"), fixture("C1.tri"), fixture("C2.tri"),
        header, header + "1 0 1.000 2000000000uv\n", header + "1 0 1.000 1uu\n",
        header + "1 4294967297 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n" + F1_line2,
    };
    for (const KernelForms *forms : {&shared_forms, &dedup_forms}) {
        FormsScope scope(forms);
        for (const std::string &text : texts) {
            int before = malloc_calls();
            // The refused texts print their message on stderr; it is captured to keep it out of
            // the test output.
            testing::internal::CaptureStderr();
            Triangulation *manifold = read_triangulation_text(text);
            testing::internal::GetCapturedStderr();
            // For the refused texts the pointer is null, so free_triangulation has to accept null.
            free_triangulation(manifold);
            EXPECT_EQ(malloc_calls(), before) << forms->program << ": " << text;
        }
    }
}

// In this form the singular classes are still counted, two arcs for F1L, but the cusps get neither
// a cone point count nor an array, where the shared form stores four entries.
TEST(Reader, DedupFormReadsNoConePoints)
{
    FormsScope scope(&dedup_forms);
    int before = malloc_calls();
    Triangulation *manifold = read_triangulation_text(fixture("F1L.tri"));
    ASSERT_NE(manifold, nullptr);
    EXPECT_EQ(manifold->num_singular_arcs, 2);
    EXPECT_EQ(manifold->num_cusps, 1);
    for (Cusp *cusp : all_cusps(manifold)) {
        EXPECT_EQ(cusp->num_cone_points, 0);
        EXPECT_EQ(cusp->cone_points, nullptr);
    }
    free_triangulation(manifold);
    EXPECT_EQ(malloc_calls(), before);
}

TEST(Reader, VertexAtFaces)
{
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++) {
            if (a == b) {
                // No edge lies between a face and itself; 9 is no vertex number and marks the
                // entry as unused.
                EXPECT_EQ(vertex_at_faces[a][b], 9);
                continue;
            }
            // For a = 0 and b = 1 these are 2 and 3. Exchanging a and b exchanges c and d, which
            // keeps the arrangement even: (1,0,3,2) has two inversions, while (0,1,3,2) would have
            // one.
            int c = vertex_at_faces[a][b], d = vertex_at_faces[b][a];
            // The two tables hold the same values with their indices exchanged, so neither can be
            // replaced by the other without swapping the arguments.
            EXPECT_EQ(c, remaining_face[b][a]);
            // (a, b, c, d) is even, and the edge in faces a and b joins c and d.
            int arrangement[4] = {a, b, c, d};
            int inversions = 0;
            for (int i = 0; i < 4; i++)
                for (int j = i + 1; j < 4; j++)
                    inversions += arrangement[i] > arrangement[j];
            EXPECT_EQ(inversions % 2, 0);
            EXPECT_EQ(edge_between_vertices[c][d], edge_between_faces[a][b]);
        }
}
