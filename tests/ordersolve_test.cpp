// ordersolve as a user runs it: the built program on fixture files, the exact
// bytes on standard output and standard error, and the exit status.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "free_vertex_warnings.h"
#include "test_support.h"
#include "tolerances.h"

namespace {

const std::string fixtures = test_data_path("programs");

ChildResult run_ordersolve(const std::vector<std::string> &args) { return run_program("ordersolve", args, fixtures); }

// The line "%10s%5s%25.16f%25.16f\n" split up, given the path and order text
// the program was called with.
struct SolveLine {
    bool well_formed = false;
    double volume = 0.0;
    double residual = 0.0;
};

SolveLine parse_line(const std::string &out, const std::string &path, const std::string &order)
{
    SolveLine line;
    std::string head = (path.size() < 10 ? std::string(10 - path.size(), ' ') : "") + path +
                       (order.size() < 5 ? std::string(5 - order.size(), ' ') : "") + order;
    if (out.compare(0, head.size(), head) != 0 || out.size() != head.size() + 51 || out.back() != '\n')
        return line;
    std::string volume_field = out.substr(head.size(), 25);
    std::string residual_field = out.substr(head.size() + 25, 25);
    if (volume_field[0] != ' ' || residual_field[0] != ' ')
        return line;  // a number wider than its field
    line.volume = std::strtod(volume_field.c_str(), nullptr);
    line.residual = std::strtod(residual_field.c_str(), nullptr);
    line.well_formed = true;
    return line;
}

}  // namespace

TEST(Ordersolve, WrongArgumentCount)
{
    const std::vector<std::vector<std::string>> argument_lists = {
        {},
        {"4"},
        {"4", "folded.tri", "folded.tri"},
    };
    for (const auto &args : argument_lists) {
        ChildResult r = run_ordersolve(args);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "invalid arguments\n");
    }
}

TEST(Ordersolve, ErrorsInTheFile)
{
    const struct {
        const char *file;
        int status;
        const char *err;
    } cases[] = {
        {"no_such_file.tri", 0, "failed to open no_such_file.tri\n"},
        {"unverified.tri", 0, "failed to verify tri\ninvalid file\n"},
        {"bad_header.tri", 1, "A fatal error has occurred in the function bad file() in the file poo.\n"},
    };
    for (const auto &c : cases) {
        ChildResult r = run_ordersolve({"4", c.file});
        EXPECT_EQ(r.exit_status, c.status) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
    }
}

TEST(Ordersolve, EmptyTriangulationPrintsPathOrderAndTwoZeros)
{
    ChildResult r = run_ordersolve({"3", "empty.tri"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " empty.tri    3" + std::string(7, ' ') + "0.0000000000000000" + std::string(7, ' ') +
                         "0.0000000000000000\n");
}

// The order is printed as typed, right-aligned in five columns; a long path is
// printed whole with the order field straight after it.
TEST(Ordersolve, OrderTextAndPathAsTyped)
{
    const struct {
        std::string order;
        std::string path;
        std::string head;
    } cases[] = {
        {"3.0", "empty.tri", " empty.tri  3.0"},
        {"3", "./empty.tri", "./empty.tri    3"},
        {"12.50", "empty.tri", " empty.tri12.50"},
        {"123456", "empty.tri", " empty.tri123456"},
        {"3", fixtures + "/empty.tri", fixtures + "/empty.tri    3"},
    };
    for (const auto &c : cases) {
        ChildResult r = run_ordersolve({c.order, c.path});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out.substr(0, c.head.size()), c.head);
        EXPECT_TRUE(parse_line(r.out, c.path, c.order).well_formed) << r.out;
    }
}

// The folded tetrahedron with every singular edge at order n (vertices finite
// below 3, ideal at 3, hyperideal above); two regular ideal tetrahedra have no
// singular edge, so the order does not matter.
TEST(Ordersolve, VolumesAtOneOrder)
{
    const struct {
        const char *order;
        const char *file;
        double volume;
    } cases[] = {
        {"4", "folded.tri", 2.2547631818606004},
        {"6", "folded.tri", 3.0490217332431788},
        {"8", "folded.tri", 3.3180727139686113},
        {"3", "folded.tri", 0.6766277376064358},
        {"3.0", "folded.tri", 0.6766277376064358},
        {"2.9", "folded.tri", 0.2982515600322941},
        {"2.8", "folded.tri", 0.0860549858684400},
        {"0", "folded.tri", 3.6638623767088761},
        {"many", "folded.tri", 3.6638623767088761},  // no number: infinite order
        {"5", "two_tetrahedra.tri", 2.0298832128193072},
    };
    for (const auto &c : cases) {
        ChildResult r = run_ordersolve({c.order, c.file});
        EXPECT_EQ(r.exit_status, 0) << c.order << " " << c.file;
        EXPECT_EQ(r.err, "") << c.order << " " << c.file;
        SolveLine line = parse_line(r.out, c.file, c.order);
        ASSERT_TRUE(line.well_formed) << r.out;
        EXPECT_NEAR(line.volume, c.volume, known_value_tolerance) << c.order << " " << c.file;
        EXPECT_LE(line.residual, 1e-7) << c.order << " " << c.file;
    }
}

// No hyperbolic structure exists: the retries run out and the residual of the
// last state shows the failure.
TEST(Ordersolve, UnsolvableShowsLargeResidual)
{
    ChildResult r = run_ordersolve({"4", "folded_nonsingular.tri"});
    EXPECT_EQ(r.exit_status, 0);
    SolveLine line = parse_line(r.out, "folded_nonsingular.tri", "4");
    ASSERT_TRUE(line.well_formed) << r.out;
    EXPECT_GT(line.residual, 1e-7);
}

TEST(Ordersolve, SameLineOnEveryRun)
{
    ChildResult first = run_ordersolve({"5", "two_tetrahedra.tri"});
    ChildResult second = run_ordersolve({"5", "two_tetrahedra.tri"});
    ASSERT_EQ(first.exit_status, 0);
    EXPECT_FALSE(first.out.empty());
    EXPECT_EQ(first.out, second.out);
}

// "nan" is a number to atof: every target angle is not a number, so is the
// residual, and the retries run their 30 rounds and end.
TEST(Ordersolve, ResidualThatIsNotANumberStillEnds)
{
    ChildResult r = run_ordersolve({"nan", "folded.tri"});
    EXPECT_EQ(r.exit_status, 0);
    ASSERT_EQ(r.out.compare(0, 15, "folded.tri  nan"), 0) << r.out;
    ASSERT_EQ(r.out.size(), 15u + 51u) << r.out;
    EXPECT_NE(r.out.substr(15 + 25).find("nan"), std::string::npos) << r.out;
}

// A finite vertex whose link is a sphere with fewer than three cone points is
// held in place by no structure: one warning line before the solve line names
// each such vertex by its first corner and counts its cone points. The line
// is written as before; none of these has a structure at order 4.
TEST(Ordersolve, WarningForFreeFiniteVerticesBeforeTheLine)
{
    for (const FreeVertexWarning &c : free_vertex_warnings) {
        ChildResult r = run_ordersolve({"4", c.file});
        EXPECT_EQ(r.exit_status, 0) << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
        SolveLine line = parse_line(r.out, c.file, "4");
        ASSERT_TRUE(line.well_formed) << r.out;
        EXPECT_GT(line.residual, 1e-7) << c.file;
    }
}

// The folded tetrahedron coned twice from finite vertices inside it: at order
// 3 the folded tetrahedron has volume 0.6766277376064, but with the two
// vertices free the solve ends near -4.156 with a residual below 1e-11, a
// line that looks like a success. The warning is all that tells it apart.
TEST(Ordersolve, WarningWhereFreeVerticesGiveAWrongVolume)
{
    ChildResult r = run_ordersolve({"3", "folded_coned_twice.tri"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "warning: free finite vertices (vertex 0 of tetrahedron 1, 0 cone points; "
                     "vertex 0 of tetrahedron 2, 0 cone points): volumes may be wrong\n");
    EXPECT_TRUE(parse_line(r.out, "folded_coned_twice.tri", "3").well_formed) << r.out;
}

// No warning where every vertex is fixed: finite vertices with three cone
// points (the folded tetrahedron), a torus cusp with two cone points (one
// singular edge), a torus cusp without any, and no vertex at all.
TEST(Ordersolve, NoWarningWhenEveryVertexIsFixed)
{
    const std::string files[] = {"folded.tri", example_path("one_singular_edge.tri"), "two_tetrahedra.tri", "empty.tri"};
    for (const auto &file : files) {
        ChildResult r = run_ordersolve({"5", file});
        EXPECT_EQ(r.exit_status, 0) << file;
        EXPECT_EQ(r.err, "") << file;
        EXPECT_TRUE(parse_line(r.out, file, "5").well_formed) << r.out;
    }
}
