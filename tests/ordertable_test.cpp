// ordertable as a user runs it: the built program on fixture files, the exact
// bytes on standard output and standard error, and the exit status.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "free_vertex_warnings.h"
#include "test_support.h"
#include "tolerances.h"

namespace {

const std::string fixtures = test_data_path("programs");

// One row split into its path field and its cells; a cell whose attempts all
// failed (the underscore run) is empty.
struct Row {
    bool well_formed = false;
    std::string path_field;
    std::vector<std::optional<double>> cells;
};

Row parse_row(const std::string &text)
{
    Row row;
    if (text.empty() || text[0] != '$')
        return row;
    size_t close = text.find('$', 1);
    if (close == std::string::npos)
        return row;
    row.path_field = text.substr(1, close - 1);
    size_t at = close + 1;

    const std::string blank_cell = " __________________";
    while (at < text.size()) {
        if (text.compare(at, 3, "& $") == 0 && at + 24 <= text.size() && text[at + 23] == '$') {
            row.cells.push_back(std::strtod(text.substr(at + 3, 20).c_str(), nullptr));
            at += 24;
        } else if (text.compare(at, blank_cell.size(), blank_cell) == 0) {
            row.cells.push_back(std::nullopt);
            at += blank_cell.size();
        } else
            break;
    }
    row.well_formed = text.substr(at) == "\\\\\n";
    return row;
}

ChildResult run_ordertable(const std::vector<std::string> &args) { return run_program("ordertable", args, fixtures); }

}  // namespace

TEST(Ordertable, UsageLineForWrongArgumentsOrUnopenablePath)
{
    const std::vector<std::vector<std::string>> argument_lists = {
        {},
        {"folded.tri", "folded.tri"},
        {"no_such_file.tri"},
    };
    for (const auto &args : argument_lists) {
        ChildResult r = run_ordertable(args);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "usage: ordertable [in file]\n.");
    }
}

TEST(Ordertable, FileThatFailsVerification)
{
    ChildResult r = run_ordertable({"unverified.tri"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "failed to verify tri\ninvalid file\n");
}

TEST(Ordertable, BadHeaderIsFatal)
{
    ChildResult r = run_ordertable({"bad_header.tri"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "A fatal error has occurred in the function bad file() in the file poo.\n");
}

TEST(Ordertable, EmptyTriangulationGivesFourZeroCells)
{
    ChildResult r = run_ordertable({"empty.tri"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "$ empty.tri$& $  0.0000000000000000$& $  0.0000000000000000$"
                     "& $  0.0000000000000000$& $  0.0000000000000000$\\\\\n");
}

TEST(Ordertable, PathFieldPaddedToTenOrWrittenWhole)
{
    const struct {
        std::string path;
        std::string field;
    } cases[] = {
        {"empty.tri", " empty.tri"},
        {"./empty.tri", "./empty.tri"},
        {"./../programs/empty.tri", "./../programs/empty.tri"},
        {fixtures + "/empty.tri", fixtures + "/empty.tri"},
    };
    for (const auto &c : cases) {
        ChildResult r = run_ordertable({c.path});
        Row row = parse_row(r.out);
        ASSERT_TRUE(row.well_formed) << r.out;
        EXPECT_EQ(row.path_field, c.field);
    }
}

// The volumes of the folded tetrahedron (no move applies to it) with its three
// labelled edges at orders 4, 6, 8 and infinity; and of two regular ideal
// tetrahedra (no labelled edges), which the moves do act on.
TEST(Ordertable, CellsAreTheVolumesAtOrders2i)
{
    const struct {
        const char *file;
        const char *field;
        double volumes[4];
    } cases[] = {
        {"folded.tri", "folded.tri", {2.2547631818606004, 3.0490217332431788, 3.3180727139686113, 3.6638623767088761}},
        {"two_tetrahedra.tri", "two_tetrahedra.tri", {2.0298832128193072, 2.0298832128193072, 2.0298832128193072, 2.0298832128193072}},
    };
    for (const auto &c : cases) {
        ChildResult r = run_ordertable({c.file});
        EXPECT_EQ(r.exit_status, 0) << c.file;
        EXPECT_EQ(r.err, "") << c.file;
        Row row = parse_row(r.out);
        ASSERT_TRUE(row.well_formed) << r.out;
        EXPECT_EQ(row.path_field, c.field);
        ASSERT_EQ(row.cells.size(), 4u) << r.out;
        for (int i = 0; i < 4; i++) {
            ASSERT_TRUE(row.cells[i].has_value()) << c.file << " cell " << i << ": " << r.out;
            EXPECT_NEAR(*row.cells[i], c.volumes[i], known_value_tolerance) << c.file << " cell " << i;
        }
    }
}

// With the valence-4 class not singular there is no hyperbolic structure at any
// finite order: the first three cells are underscore runs, no ampersand.
TEST(Ordertable, CellWhoseAttemptsAllFailIsUnderscoreRun)
{
    ChildResult r = run_ordertable({"folded_nonsingular.tri"});
    EXPECT_EQ(r.exit_status, 0);
    Row row = parse_row(r.out);
    ASSERT_TRUE(row.well_formed) << r.out;
    ASSERT_EQ(row.cells.size(), 4u);
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(row.cells[i].has_value()) << "cell " << i << ": " << r.out;
    EXPECT_EQ(r.out.find("$folded_nonsingular.tri$ __________________ __________________ __________________"), 0u);
}

// The random sequence is the runtime's unseeded rand, so two runs agree byte
// for byte, on a triangulation the moves act on.
TEST(Ordertable, SameRowOnEveryRun)
{
    ChildResult first = run_ordertable({"two_tetrahedra.tri"});
    ChildResult second = run_ordertable({"two_tetrahedra.tri"});
    ASSERT_EQ(first.exit_status, 0);
    EXPECT_FALSE(first.out.empty());
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.err, second.err);
}

// A finite vertex whose link is a sphere with fewer than three cone points is
// held in place by no structure: one warning line before the row names each
// such vertex by its first corner and counts its cone points. The rows stay
// as they were; these fixtures have no structure in any cell.
TEST(Ordertable, WarningForFreeFiniteVerticesBeforeAnUnchangedRow)
{
    const std::string blanks = " __________________ __________________ __________________ __________________\\\\\n";
    for (const FreeVertexWarning &c : free_vertex_warnings) {
        ChildResult r = run_ordertable({c.file});
        EXPECT_EQ(r.exit_status, 0) << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
        EXPECT_EQ(r.out, std::string("$") + c.file + "$" + blanks) << c.file;
    }
}

// Two regular ideal tetrahedra, the second coned from a finite vertex inside
// it: every cell should be 2.0298832128193, but with the vertex free the
// third cell comes out near 2.7309 (and the others off in the seventh
// decimal). The warning is all that tells the row apart from a right one.
TEST(Ordertable, WarningWhereAFreeVertexGivesWrongVolumes)
{
    ChildResult r = run_ordertable({"two_tetrahedra_coned.tri"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "warning: free finite vertex (vertex 0 of tetrahedron 2, 0 cone points): volumes may be wrong\n");
    Row row = parse_row(r.out);
    ASSERT_TRUE(row.well_formed) << r.out;
    EXPECT_EQ(row.path_field, "two_tetrahedra_coned.tri");
    EXPECT_EQ(row.cells.size(), 4u) << r.out;
}

// No warning where every vertex is fixed: finite vertices with three cone
// points (the folded tetrahedron), a torus cusp with two cone points (one
// singular edge), a torus cusp without any, and no vertex at all.
TEST(Ordertable, NoWarningWhenEveryVertexIsFixed)
{
    const std::string files[] = {"folded.tri", example_path("one_singular_edge.tri"), "two_tetrahedra.tri", "empty.tri"};
    for (const auto &file : files) {
        ChildResult r = run_ordertable({file});
        EXPECT_EQ(r.exit_status, 0) << file;
        EXPECT_EQ(r.err, "") << file;
        EXPECT_TRUE(parse_row(r.out).well_formed) << r.out;
    }
}
