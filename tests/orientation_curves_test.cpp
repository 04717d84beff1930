// Peripheral curves through orientation on the kernel's own roads to a
// structure: the import of an exchange record and the filling of cusps orient
// a triangulation whose tetrahedra may be numbered in any orientation, so a
// curve a reversal leaves on the left-handed sheet must still be the same
// curve. Whatever the numbering, each road finds the known volume.

#include <gtest/gtest.h>

#include <string>

#include "kernel.h"
#include "filling.h"
#include "hyperbolic_structure.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "triangulation_data.h"
#include "triangulations.h"
#include "volume.h"
#include "cusp_fixtures.h"
#include "filling_support.h"
#include "lists.h"
#include "move_helpers.h"
#include "shape_pipeline.h"
#include "test_support.h"
#include "tolerances.h"

namespace {

const double figure_eight_volume = 2.0298832128193073;
const double octahedron_volume = 3.6638623767088761;

Boolean is_hyperbolic(SolutionType type)
{
    return type == solution_geometric || type == solution_nongeometric ? TRUE : FALSE;
}

// The record of a triangulation, asking the import to orient it.
TriangulationData *unoriented_record(Triangulation *manifold)
{
    TriangulationData *data = nullptr;
    triangulation_to_data(manifold, &data);
    data->orientability = orientability_unknown;
    return data;
}

Triangulation *imported(const TriangulationData *data)
{
    Triangulation *manifold = nullptr;
    data_to_triangulation(data, &manifold);
    return manifold;
}

Boolean has_vertex_at(Tetrahedron *tet, Cusp *cusp)
{
    for (int v = 0; v < 4; v++)
        if (tet->cusp[v] == cusp)
            return TRUE;
    return FALSE;
}

// Moves a tetrahedron whose four vertices lie at one cusp to the front of the
// list and reverses the first tetrahedron with a vertex at another cusp: the
// orientation walk then starts at the one cusp, and the other cusp's curves,
// traced from that reversed tetrahedron, end on the left-handed sheet.
// Returns the cusp of the front tetrahedron, or none when no tetrahedron
// lies at one cusp only.
Cusp *renumber_against_the_walk(Triangulation *manifold)
{
    Tetrahedron *front = nullptr;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (front == nullptr && tet->cusp[1] == tet->cusp[0] && tet->cusp[2] == tet->cusp[0] &&
            tet->cusp[3] == tet->cusp[0])
            front = tet;
    if (front == nullptr)
        return nullptr;
    remove_tetrahedron(front);
    insert_tetrahedron_before(front, manifold->tet_list_begin.next);
    Cusp *front_cusp = front->cusp[0];
    for (Cusp *other : all_cusps(manifold)) {
        if (other == front_cusp)
            continue;
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            if (has_vertex_at(tet, other)) {
                reverse_orientation(tet);
                break;
            }
    }
    return front_cusp;
}

// Grown triangulations of the two-cusped octahedral manifold, each with a
// tetrahedron at one cusp only; these seeds grow ones whose complete
// structure has no flat tetrahedron.
struct GrownCase {
    unsigned seed;
    int moves;
};
const GrownCase grown_cases[] = {{4, 6}, {5, 10}, {6, 6}, {6, 10}};

Triangulation *grown_octahedral(const GrownCase &c, Cusp **front_cusp)
{
    Triangulation *manifold = read_triangulation_text(oct2_text);
    grow_by_two_to_three(manifold, c.moves, c.seed);
    *front_cusp = renumber_against_the_walk(manifold);
    return manifold;
}

}  // namespace

// A solved triangulation written out with its curves after its first
// tetrahedron is reversed: the import orients from that tetrahedron, so it
// finds the mirror image with every other tetrahedron reversed, and must
// carry the given curves onto the right-handed sheet before it solves.
TEST(OrientationCurves, ImportWithCurvesFromAReversedFirstTetrahedron)
{
    struct ImportCase {
        const char *fixture;
        int cusps;
        double volume;
    };
    const ImportCase cases[] = {
        {"F1.tri", 1, figure_eight_volume},
        {"whitehead.tri", 2, octahedron_volume},
    };
    for (const ImportCase &c : cases) {
        SCOPED_TRACE(c.fixture);
        Triangulation *manifold = solved_fixture(c.fixture);
        ASSERT_EQ(manifold->orientability, oriented);
        reverse_orientation(tet_at(manifold, 0));
        TriangulationData *data = unoriented_record(manifold);
        ASSERT_GT(left_handed_counts(manifold), 0);

        testing::internal::CaptureStderr();
        Triangulation *copy = imported(data);
        // "insure" is the system's own spelling.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Meridians may be reversed to insure right-handed {M,L} pairs.\n");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->orientability, oriented);
        EXPECT_EQ(copy->num_cusps, c.cusps);
        EXPECT_EQ(left_handed_counts(copy), 0);
        intersection_numbers_of_curves(copy);
        for (Cusp *cusp : all_cusps(copy))
            EXPECT_EQ(cusp->intersection_number[L][M], 1) << cusp->index;
        EXPECT_EQ(copy->solution_type[complete], solution_geometric);
        EXPECT_NEAR(volume(copy, nullptr), c.volume, resolved_value_tolerance);
        free_triangulation(copy);
        free_triangulation_data(data);
        free_triangulation(manifold);
    }
}

// Without curves the import traces them itself, each cusp from its first
// tetrahedron, and then orients from the front one.
TEST(OrientationCurves, ImportWithoutCurvesOfATwoCuspRenumbering)
{
    for (const GrownCase &c : grown_cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.moves) + " moves");
        Cusp *front_cusp = nullptr;
        Triangulation *manifold = grown_octahedral(c, &front_cusp);
        ASSERT_NE(front_cusp, nullptr);
        TriangulationData *data = unoriented_record(manifold);
        Triangulation *copy = imported(data);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->orientability, oriented);
        EXPECT_EQ(copy->num_cusps, 2);
        EXPECT_EQ(left_handed_counts(copy), 0);
        EXPECT_TRUE(is_hyperbolic(copy->solution_type[complete])) << copy->solution_type[complete];
        EXPECT_NEAR(volume(copy, nullptr), octahedron_volume, resolved_value_tolerance);
        free_triangulation(copy);
        free_triangulation_data(data);
        free_triangulation(manifold);
    }
}

// The same triangulations, left unoriented with their traced curves and one
// cusp filled at (5, 1): subdivision orients the filled triangulation from
// the front tetrahedron, and the cusp left open keeps its curves. The filled
// triangulation's complete structure is the filled structure of the given
// one, so their volumes agree.
TEST(OrientationCurves, FillingOneCuspOfATwoCuspRenumbering)
{
    for (const GrownCase &c : grown_cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.moves) + " moves");
        Cusp *front_cusp = nullptr;
        Triangulation *manifold = grown_octahedral(c, &front_cusp);
        ASSERT_NE(front_cusp, nullptr);
        ASSERT_EQ(manifold->orientability, orientability_unknown);
        peripheral_curves(manifold);
        find_complete_hyperbolic_structure(manifold);
        set_filling(front_cusp, 5.0, 1.0);
        ASSERT_TRUE(is_hyperbolic(do_Dehn_filling(manifold)));
        const double filled_volume = volume(manifold, nullptr);

        Boolean fill_cusp[2] = {FALSE, FALSE};
        fill_cusp[front_cusp->index] = TRUE;
        Triangulation *filled = fill_cusps(manifold, fill_cusp, "filled", FALSE);
        ASSERT_NE(filled, nullptr);
        EXPECT_EQ(filled->orientability, oriented);
        EXPECT_EQ(filled->num_cusps, 1);
        EXPECT_EQ(left_handed_counts(filled), 0);
        EXPECT_TRUE(is_hyperbolic(filled->solution_type[complete])) << filled->solution_type[complete];
        EXPECT_NEAR(volume(filled, nullptr), filled_volume, resolved_value_tolerance);
        free_triangulation(filled);
        free_triangulation(manifold);
    }
}
