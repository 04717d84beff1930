// Complements of locus graphs through the built programs: graph2manifold
// triangulates a diagram, the triangulation is written in the text format,
// and ordertable and ordersolve find the volumes mathematics knows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "graph_complement.h"
#include "kernel.h"
#include "move_helpers.h"
#include "locus_support.h"
#include "print_tri.h"
#include "test_support.h"
#include "triangulations.h"
#include "validator.h"
#include "tolerances.h"

namespace {

// The triangulation of a fixture's complement written as a triangulation
// file; rand is first put in the state reached after `skip` draws.
std::string write_complement(const std::string &locus_file, double order, int skip, const std::string &tag)
{
    rand_skip(skip);
    int num_vertices;
    Triangulation *manifold = graph2manifold(open_locus_text(locus_fixture(locus_file)), order, &num_vertices, FALSE);
    // The text printed by printTri is taken from the child's captured output. From here on only
    // that string is used, so the triangulation can be freed before the file is written.
    ChildResult edges = run_in_child([&] { printTri(manifold); });
    free_triangulation(manifold);
    EXPECT_EQ(edges.exit_status, 0);

    // The process id and the tag keep test processes and cases from sharing a file. The caller
    // owns the file and removes it after the program has read it.
    std::string path = std::string("/tmp/locus_programs_") + std::to_string(getpid()) + "_" + tag + ".tri";
    FILE *file = std::fopen(path.c_str(), "w");
    // The doubled percent sign prints as one, so the file begins with "% ulk", followed by the
    // fixture's name on a line of its own. The edge lines follow exactly as printTri wrote them.
    std::fprintf(file, "%% ulk\n%s\n%s", locus_file.c_str(), edges.out.c_str());
    std::fclose(file);
    return path;
}

// The four cells of an ordertable row: the volume, or NAN for a blank cell.
std::vector<double> ordertable_cells(const std::string &path)
{
    ChildResult run = run_program("ordertable", {path});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::vector<double> cells;
    std::string row = run.out;
    // Reading starts just after the second dollar sign, which skips the first $...$ field of the
    // row. If the row has no dollar sign, both searches wrap round through npos + 1 = 0, and
    // reading starts at the beginning of the output.
    size_t at = row.find('$', row.find('$') + 1) + 1;
    // The literal stands for two backslashes, the end of a LaTeX table row.
    while (at < row.size() && row.compare(at, 2, "\\\\") != 0) {
        if (row.compare(at, 3, "& $") == 0) {
            size_t close = row.find('$', at + 3);
            cells.push_back(std::atof(row.substr(at + 3, close - at - 3).c_str()));
            at = close + 1;
        } else if (row.compare(at, 19, " __________________") == 0) {
            // A blank cell is one space and 18 underscores, the 19 characters compared above and
            // stepped over below.
            cells.push_back(NAN);
            at += 19;
        } else {
            ADD_FAILURE() << "unreadable row: " << row;
            break;
        }
    }
    // This check does not stop the test, so a shorter or longer vector can still be returned. The
    // caller therefore bounds its loop by the vector's size as well as by four.
    EXPECT_EQ(cells.size(), 4u) << row;
    return cells;
}

// ordersolve's volume and residual.
std::pair<double, double> ordersolve_result(const std::string &order, const std::string &path)
{
    ChildResult run = run_program("ordersolve", {order, path});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // If the line cannot be parsed, both values stay NAN. Every comparison with NAN is false, so
    // the residual check of the calling test then fails whichever branch it takes.
    double volume = NAN, residual = NAN;
    // The path is skipped first because it is free text ahead of the numbers. What remains is the
    // order, the volume and the residual.
    std::string rest = run.out.substr(run.out.find(path) + path.size());
    char order_text[64];
    EXPECT_EQ(std::sscanf(rest.c_str(), "%63s %lf %lf", order_text, &volume, &residual), 3) << run.out;
    return {volume, residual};
}

// Twice the volume of the regular ideal tetrahedron, 1.01494...; K4 with order 3 is expected to
// have the same volume.
constexpr double figure_eight_volume = 2.029883212819307;
// Twice the volume of the regular ideal octahedron, 3.66386....
constexpr double borromean_volume = 7.327724753417752;
// NAN is unequal even to itself, so expected blanks have to be recognised with std::isnan, not
// with ==.
const double blank = NAN;

struct TableCase {
    const char *name;
    const char *file;
    double order;
    double cells[4];  // NAN: blank; a negative value: not checked
};

// GoogleTest finds this overload through the namespace of the parameter's type. Without it, a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const TableCase &c, std::ostream *out) { *out << c.name; }

// Labelled, the figure-eight's one arc has cone order 2i in cell i; the last
// cell (order 0) is no check, its vertex link being a twice-punctured sphere.
const TableCase table_cases[] = {
    {"figure_eight_unlabelled", "figure_eight.locus", -1,
     {figure_eight_volume, figure_eight_volume, figure_eight_volume, figure_eight_volume}},
    {"figure_eight_labelled", "figure_eight.locus", 0, {0.507470803204827, 1.221287458902959, 1.543863276144775, -1}},
    {"trefoil_unlabelled", "trefoil.locus", -1, {blank, blank, blank, blank}},
    {"trefoil_labelled", "trefoil.locus", 0, {blank, blank, blank, blank}},
    {"borromean_unlabelled", "borromean.locus", -1,
     {borromean_volume, borromean_volume, borromean_volume, borromean_volume}},
};

class LocusOrdertable : public ::testing::TestWithParam<std::tuple<TableCase, int>> {};

TEST_P(LocusOrdertable, CellsAreTheKnownVolumes)
{
    const auto &[c, skip] = GetParam();
    // The tag includes the skip count, so the two runs of one case write different files.
    std::string path = write_complement(c.file, c.order, skip, std::string(c.name) + std::to_string(skip));
    std::vector<double> cells = ordertable_cells(path);
    for (size_t k = 0; k < cells.size() && k < 4; k++) {
        // The blank test has to come first: NAN >= 0 is false, so the branch below would pass over
        // an expected blank as if it were an unchecked cell.
        if (std::isnan(c.cells[k])) {
            EXPECT_TRUE(std::isnan(cells[k])) << "cell " << k << ": " << cells[k];
        } else if (c.cells[k] >= 0) {
            EXPECT_NEAR(cells[k], c.cells[k], resolved_value_tolerance) << "cell " << k;
        }
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Diagrams, LocusOrdertable,
                         ::testing::Combine(::testing::ValuesIn(table_cases), ::testing::Values(0, 17)),
                         [](const auto &instance) {
                             // GoogleTest allows only letters, digits and underscores here, and
                             // names must be unique. Trefoil labelled with 17 draws skipped
                             // becomes "trefoil_labelled_rand17".
                             return std::string(std::get<0>(instance.param).name) + "_rand" +
                                    std::to_string(std::get<1>(instance.param));
                         });

struct SolveCase {
    const char *name;
    const char *file;
    // Kept as text because it is handed to ordersolve as a command line argument.
    const char *order;
    double volume;  // NAN: no structure
};

void PrintTo(const SolveCase &c, std::ostream *out) { *out << c.name; }

const SolveCase solve_cases[] = {
    {"figure_eight_order_5", "figure_eight.locus", "5", 0.937206854760523},
    {"k4_order_3", "k4.locus", "3", figure_eight_volume},
    {"k4_order_2", "k4.locus", "2", blank},
};

class LocusOrdersolve : public ::testing::TestWithParam<std::tuple<SolveCase, int>> {};

TEST_P(LocusOrdersolve, VolumeIsTheKnownOne)
{
    const auto &[c, skip] = GetParam();
    // The complement is built with order 0, as in the labelled table cases; the case's own order
    // reaches only ordersolve.
    std::string path = write_complement(c.file, 0, skip, std::string(c.name) + std::to_string(skip));
    auto [volume, residual] = ordersolve_result(c.order, path);
    if (std::isnan(c.volume)) {
        // A missing structure is recognised by a residual that stays above 1e-7. The volume
        // printed in that case has no meaning to check and only goes into the message.
        EXPECT_GT(residual, 1e-7) << "volume " << volume;
    } else {
        EXPECT_LT(residual, 1e-7);
        EXPECT_NEAR(volume, c.volume, resolved_value_tolerance);
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Diagrams, LocusOrdersolve,
                         ::testing::Combine(::testing::ValuesIn(solve_cases), ::testing::Values(0, 17)),
                         [](const auto &instance) {
                             return std::string(std::get<0>(instance.param).name) + "_rand" +
                                    std::to_string(std::get<1>(instance.param));
                         });

}  // namespace
