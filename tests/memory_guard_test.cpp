// A system whose dense equations cannot fit in the machine's memory ends at
// once as memory exhaustion ("out of memory", status 2) instead of being
// allocated: the guard on its own, and ordersolve on a file, written here,
// of as many folded tetrahedra as make the equations alone larger than twice
// the physical memory. Nothing of that size is allocated.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "test_support.h"

namespace {

double physical_memory()
{
    return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
}

TEST(MemoryGuard, EndsAsOutOfMemoryBeyondPhysicalMemory)
{
    ASSERT_GT(physical_memory(), 0.0);

    ChildResult beyond = run_in_child([] { abort_if_beyond_physical_memory(2.0 * physical_memory()); });
    EXPECT_EQ(beyond.exit_status, 2);
    EXPECT_EQ(beyond.err, "out of memory\n");
    EXPECT_EQ(beyond.out, "");

    ChildResult within = run_in_child([] { abort_if_beyond_physical_memory(physical_memory() / 1000.0); });
    EXPECT_EQ(within.exit_status, 0);
    EXPECT_EQ(within.err, "");
}

// Each folded tetrahedron brings three edge classes of non-zero order and one
// tetrahedron: four equations, and at least as many unknowns. The equations
// alone then take at least 8 * (4n)^2 bytes for n tetrahedra.
TEST(MemoryGuard, OrdersolveOnASystemLargerThanMemory)
{
    const double n_needed = std::ceil(std::sqrt(2.0 * physical_memory() / 128.0));
    if (n_needed > 400000)
        GTEST_SKIP() << "the machine's memory needs more than 400000 tetrahedra";
    const int n = static_cast<int>(n_needed);

    char directory[] = "/tmp/memory_guard_testXXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string path = std::string(directory) + "/large.tri";
    FILE *fp = std::fopen(path.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fprintf(fp, "%% ulk\n%d folded tetrahedra\n", n);
    for (int k = 1; k <= n; k++)
        std::fprintf(fp, " %d 1 4.000 %duv\n %d 2 4.000 %dwx\n %d 3 2.000 %duw %dwv %dvx %dxu\n", 3 * k - 2, k,
                     3 * k - 1, k, 3 * k, k, k, k, k);
    std::fclose(fp);

    ChildResult result = run_program("ordersolve", {"3", path});
    std::remove(path.c_str());
    rmdir(directory);

    char heading[4096];
    std::snprintf(heading, sizeof heading, "%10s%5s", path.c_str(), "3");
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, "out of memory\n");
    EXPECT_EQ(result.out, heading);
}

}  // namespace
