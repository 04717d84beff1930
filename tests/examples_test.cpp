// The example triangulations a new user runs first: ordertable fills all four
// cells of each, and ordersolve at order 4 finds the volume of its first cell
// by its own continuation.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace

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
