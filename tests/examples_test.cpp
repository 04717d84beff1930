// The example triangulations a new user runs first: ordertable fills all four
// cells of each, and ordersolve at order 4 finds the volume of its first cell
// by its own continuation. ordertable run over all of them in parallel, as
// the README shows, gives the same table as run over them one by one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "test_support.h"
#include "tolerances.h"

namespace {

// The volume in the first cell of an ordertable row, or -1 when the row does
// not hold four cells.
double first_cell(const std::string &row, int *cells)
{
    *cells = 0;
    double first = -1.0;
    for (size_t at = row.find("& $"); at != std::string::npos; at = row.find("& $", at + 1)) {
        if (*cells == 0)
            first = std::strtod(row.c_str() + at + 3, nullptr);
        (*cells)++;
    }
    return first;
}

// The top of the repository, where the README's commands run.
const std::string repository = std::filesystem::path(EXAMPLES_DIR).parent_path().string();

// The README's table of every example: one ordertable run per file, six at
// once whatever the machine, each row keyed by its path and the rows put in
// name order. The program comes in through ORDERTABLE.
const char *parallel_table_command =
    R"sh(find examples -name '*.tri' | xargs -P 6 -n 1 sh -c 'printf "%s\t%s\n" "$1" "$("$ORDERTABLE" "$1")"' sh | LC_ALL=C sort | cut -f 2-)sh";

// The example files as the table lists them: paths from the top of the
// repository, in byte order.
std::vector<std::string> example_files()
{
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(EXAMPLES_DIR))
        if (entry.is_regular_file() && entry.path().extension() == ".tri")
            files.push_back(std::filesystem::relative(entry.path(), repository).string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// Each run is independent and rand is never seeded, so every row is the same
// in every run: the parallel table is the serial one, row for row.
TEST(Examples, ParallelTableEqualsSerialTable)
{
    const std::vector<std::string> files = example_files();
    ASSERT_GE(files.size(), 2u);
    std::string serial;
    for (const std::string &file : files) {
        ChildResult row = run_program("ordertable", {file}, repository);
        ASSERT_EQ(row.exit_status, 0) << file;
        ASSERT_EQ(row.out.compare(0, file.size() + 2, "$" + file + "$"), 0) << row.out;
        serial += row.out;
    }

    const std::string program = std::string(PROGRAM_DIR) + "/ordertable";
    ChildResult parallel = run_in_child([&] {
        if (chdir(repository.c_str()) == 0 && setenv("ORDERTABLE", program.c_str(), 1) == 0)
            execl("/bin/sh", "sh", "-c", parallel_table_command, static_cast<char *>(nullptr));
        std::exit(127);
    });
    EXPECT_EQ(parallel.exit_status, 0);
    EXPECT_EQ(parallel.err, "");
    EXPECT_EQ(parallel.out, serial);
}

TEST(Examples, OrdertableAndOrdersolveAgree)
{
    const char *examples[] = {"folded_tetrahedron.tri", "two_ideal_tetrahedra.tri", "one_singular_edge.tri"};
    for (const char *example : examples) {
        const std::string path = example_path(example);
        ChildResult table = run_program("ordertable", {path});
        EXPECT_EQ(table.exit_status, 0) << example;
        EXPECT_EQ(table.err, "") << example;
        EXPECT_EQ(table.out.find(" ___"), std::string::npos) << table.out;
        int cells = 0;
        double volume = first_cell(table.out, &cells);
        EXPECT_EQ(cells, 4) << table.out;

        ChildResult solve = run_program("ordersolve", {"4", path});
        EXPECT_EQ(solve.exit_status, 0) << example;
        ASSERT_EQ(solve.out.compare(0, path.size() + 5, path + "    4"), 0) << solve.out;
        char *end = nullptr;
        double solved_volume = std::strtod(solve.out.c_str() + path.size() + 5, &end);
        double residual = std::strtod(end, nullptr);
        EXPECT_NEAR(solved_volume, volume, known_value_tolerance) << example;
        EXPECT_LE(residual, 1e-7) << example;
    }
}
