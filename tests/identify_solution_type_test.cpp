// Classification of shape solutions: degenerate, flat, geometric,
// nongeometric and of small volume, in that order of precedence, at the
// boundaries of each test.

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "identify_solution_type.h"
#include "triangulations.h"
#include "lists.h"
#include "hand_built.h"
#include "lists.h"
#include "shape_support.h"

namespace {
const double pi = 3.141592653589793;

// A tetrahedron whose three filled logarithms are given directly.
struct Logs {
    // Entry e belongs to edge parameter e: the real part is the log of the modulus, the imaginary
    // part the argument.
    Complex log[3];
};

// Makes one tetrahedron for each entry, in list order, with no gluings. An empty vector gives a
// triangulation without tetrahedra.
Triangulation *tetrahedra_with_logs(const std::vector<Logs> &logs)
{
    Triangulation *manifold = new_unglued_triangulation(static_cast<int>(logs.size()));
    int k = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        // The shapes must exist before a logarithm can be written into them. Only the filled logs
        // of the latest iterate are then replaced, so they no longer agree with the rectangular
        // forms beside them.
        set_tet_shapes(tet, {0.5, 0.8660254037844386});
        for (int e = 0; e < 3; e++)
            tet->shape[filled]->cwl[ultimate][e].log = logs[k].log[e];
        k++;
    }
    return manifold;
}

// Only the first parameter gets the log modulus; the other two stay at 0, so a single entry
// decides whether the tetrahedron is degenerate.
Logs arguments(double a0, double a1, double a2, double log_modulus = 0.0)
{
    return Logs{{{log_modulus, a0}, {0.0, a1}, {0.0, a2}}};
}
}  // namespace

TEST(IdentifySolutionType, ByPrecedence)
{
    const double regular = pi / 3;
    struct Case {
        const char *name;
        std::vector<Logs> logs;
        SolutionType type;
    };
    // Some rows meet two tests at once and so fix the order: (0, pi, 0) with log modulus -7 is
    // also flat but counts as degenerate, and (0.01, pi + 0.01, -0.01) is within the geometric
    // limits but counts as flat. By the Lobachevsky sum for an ideal tetrahedron, (-0.02, 0.05,
    // 0.05) has volume about 0.25 and (-0.02, 0.001, 0.001) about -0.07, on either side of the
    // 0.01 limit.
    const std::vector<Case> cases = {
        {"regular", {arguments(regular, regular, regular)}, solution_geometric},
        {"log |z| below -6", {arguments(regular, regular, regular, -6.000001)}, solution_degenerate},
        {"log |z| exactly -6", {arguments(regular, regular, regular, -6.0)}, solution_geometric},
        {"degenerate and flat", {arguments(0.0, pi, 0.0, -7.0)}, solution_degenerate},
        {"flat: 0, pi, 0", {arguments(0.0, pi, 0.0)}, solution_flat},
        {"flat at the boundaries", {arguments(0.01, pi + 0.01, -0.01)}, solution_flat},
        {"flat at pi - 0.01", {arguments(pi - 0.01, 0.0, 0.0)}, solution_flat},
        {"just beyond flat is geometric", {arguments(0.0100001, pi - 0.0200001, 0.01)}, solution_geometric},
        {"geometric at -0.01 and pi + 0.01", {arguments(-0.01, 3.151592653589793, 1.0)}, solution_geometric},
        {"negative beyond -0.01: large volume", {arguments(-0.02, 2.0, 1.0), arguments(regular, regular, regular)},
         solution_nongeometric},
        {"negatively oriented tetrahedron", {arguments(-regular, -regular, -regular)}, solution_small_volume},
        {"small volume", {arguments(-0.02, 0.001, 0.001)}, solution_small_volume},
        {"volume above 0.01", {arguments(-0.02, 0.05, 0.05)}, solution_nongeometric},
        {"no tetrahedra: flat", {}, solution_flat},
        {"an argument that is not a number: neither flat nor geometric",
         {arguments(regular, regular, std::numeric_limits<double>::quiet_NaN())}, solution_small_volume},
    };
    for (const Case &c : cases) {
        Triangulation *manifold = tetrahedra_with_logs(c.logs);
        identify_solution_type(manifold);
        EXPECT_EQ(manifold->solution_type[filled], c.type) << c.name;
        // The classification writes the filled type only; the complete type keeps its initial
        // value.
        EXPECT_EQ(manifold->solution_type[complete], solution_none) << c.name;
        free_triangulation(manifold);
    }
}

TEST(TetrahedronIsGeometric, Boundaries)
{
    struct Case {
        Logs logs;
        Boolean geometric;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both limits belong to the geometric range: -0.01 and pi + 0.01 pass, while a change in the
    // tenth decimal below or the sixteenth above fails. A NaN fails because every ordered
    // comparison with it is false.
    const Case cases[] = {
        {arguments(-0.01, 1.0, 1.0), TRUE},
        {arguments(-0.0100000001, 1.0, 1.0), FALSE},
        {arguments(1.0, 3.151592653589793, 1.0), TRUE},
        {arguments(1.0, 3.1515926535897935, 1.0), FALSE},
        {arguments(1.0, 1.0, nan), FALSE},
    };
    for (const Case &c : cases) {
        Triangulation *manifold = tetrahedra_with_logs({c.logs});
        EXPECT_EQ(tetrahedron_is_geometric(tet_at(manifold, 0)), c.geometric) << c.logs.log[1].imag;
        free_triangulation(manifold);
    }
}

TEST(SolutionIsDegenerate, ReadsEveryLogModulusOfTheLatestIterate)
{
    Triangulation *manifold = tetrahedra_with_logs({arguments(1, 1, 1), arguments(1, 1, 1)});
    EXPECT_EQ(solution_is_degenerate(manifold), FALSE);
    // The one small modulus sits in the last parameter of the last tetrahedron, so a scan that
    // stopped early would miss it.
    tet_at(manifold, 1)->shape[filled]->cwl[ultimate][2].log.real = -6.5;
    EXPECT_EQ(solution_is_degenerate(manifold), TRUE);
    // Must be restored first, or this entry alone would keep the answer TRUE and hide whether the
    // two values below are read.
    tet_at(manifold, 1)->shape[filled]->cwl[ultimate][2].log.real = 0.0;
    tet_at(manifold, 0)->shape[filled]->cwl[penultimate][0].log.real = -9.0;  // the previous iterate is not read
    tet_at(manifold, 0)->shape[complete]->cwl[ultimate][0].log.real = -9.0;   // nor the complete structure
    EXPECT_EQ(solution_is_degenerate(manifold), FALSE);
    free_triangulation(manifold);
}
