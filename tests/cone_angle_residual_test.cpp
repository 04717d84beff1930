// The walk round every edge class that sums the squared cone-angle residuals
// (the drivers' distance_to_solution is its square root), on angles set by
// hand so that each class's residual is known.

#include <cmath>

#include <gtest/gtest.h>

#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "triangulations.h"
#include "test_support.h"
#include "tolerances.h"

namespace {

const double pi = 3.14159265358979323846;

struct ResidualCase {
    const char *name;
    const char *fixture;
    double short_order;          // singular_order of the classes of one edge
    double long_order;           // and of the other classes
    double angle;                // every tetrahedron edge's [ultimate] angle
    double expected;
};

// The folded tetrahedron: two classes of one edge each (orders 4 and 4 in the
// file) and one class of four edges (order 2). Two regular ideal tetrahedra:
// two classes of six edges each.
const ResidualCase residual_cases[] = {
    // pi/2 - pi/4 twice, and pi - 4 pi/4 = 0.
    {"folded at its own orders", "folded_tetrahedron.tri", 4, 2, pi / 4, 2 * (pi / 4) * (pi / 4)},
    // Order 0 aims at 0: pi/4 twice and pi.
    {"folded at order 0", "folded_tetrahedron.tri", 0, 0, pi / 4, 2 * (pi / 4) * (pi / 4) + pi * pi},
    // Order 1 aims at 2 pi: 3 pi/2 twice, and 2 pi - 4 pi/2 = 0.
    {"folded at order 1", "folded_tetrahedron.tri", 1, 1, pi / 2, 2 * (1.5 * pi) * (1.5 * pi)},
    // Six angles of pi/3 make 2 pi round each class.
    {"regular ideal, solved", "two_regular_ideal.tri", 1, 1, pi / 3, 0.0},
    // Order 2 aims at pi: pi - 2 pi at each of the two classes.
    {"regular ideal at order 2", "two_regular_ideal.tri", 2, 2, pi / 3, 2 * pi * pi},
};

TEST(ConeAngleResidual, SumsTheSquaresOverEveryEdgeClass)
{
    for (const ResidualCase &c : residual_cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = read_fixture(c.fixture);
        ASSERT_NE(manifold, nullptr);
        for (EdgeClass *edge : all_edge_classes(manifold))
            edge->singular_order = (edge->order == 1) ? c.short_order : c.long_order;
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            for (int e = 0; e < 6; e++) {
                tet->dihedral_angle[ultimate][e] = c.angle;
                tet->dihedral_angle[penultimate][e] = 100.0;  // never read
            }

        EXPECT_NEAR(sum_of_squared_cone_angle_residuals(manifold), c.expected, known_value_tolerance);
        free_triangulation(manifold);
    }
}

}  // namespace
