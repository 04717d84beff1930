// Tests of the layout of the cusp cross sections and of the pictures drawn
// from it: positions checked against the gluings and the cross sections
// (after construction and after moves), the translations, the corner flows,
// the segment lists, and the horoball lists with their cutoffs, culling and
// random keys.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "cusp_neighborhoods.h"
#include "cusp_cross_sections.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "lists.h"
#include "move_helpers.h"
#include "neighborhood_support.h"
#include "shape_pipeline.h"
#include "test_support.h"

using namespace cusp_neighborhood_steps;

namespace {

constexpr double tolerance = 1e-10;

CuspNeighborhoods *figure_eight_at_reach()
{
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("F1.tri");
    if (cusp_neighborhoods != nullptr)
        set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, figure_eight_reach);
    return cusp_neighborhoods;
}

// --- Positions and translations -------------------------------------------------------

// The figure-eight is orientable and its curves lie on the right-handed
// sheet: only that sheet is laid out, all eight triangles of it.
TEST(CuspNbhdPositions, TheFigureEightIsLaidOutOnOneSheet)
{
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("F1.tri");
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    EXPECT_EQ(triangles_in_use(manifold, right_handed), 8);
    EXPECT_EQ(triangles_in_use(manifold, left_handed), 0);
    EXPECT_EQ(position_faults(cusp_neighborhoods), "");
    Cusp *cusp = first_cusp(manifold);
    EXPECT_EQ(cusp->translation[L].imag, 0.0);
    EXPECT_GT(cusp->translation[L].real, 0.0);
    // The turn that made the longitude real is a rotation.
    EXPECT_NEAR(complex_modulus(cusp->scratch), 1.0, tolerance);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// Every tetrahedron relabelled by an odd permutation: the same manifold, its
// curves now on the left-handed sheet, where the layout turns the other way
// and only positive flows count.
TEST(CuspNbhdPositions, TheLeftHandedSheetGivesTheSameLattice)
{
    Triangulation *manifold = solved_fixture("F1.tri");
    ASSERT_NE(manifold, nullptr);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        relabel_tetrahedron(tet, permutation_of("0132"));
    CuspNeighborhoods *cusp_neighborhoods = initialize_cusp_neighborhoods(manifold);
    free_triangulation(manifold);
    ASSERT_NE(cusp_neighborhoods, nullptr);

    EXPECT_EQ(triangles_in_use(cusp_neighborhoods->its_triangulation, right_handed), 0);
    EXPECT_EQ(triangles_in_use(cusp_neighborhoods->its_triangulation, left_handed), 8);
    EXPECT_EQ(position_faults(cusp_neighborhoods), "");
    Complex meridian, longitude;
    get_cusp_neighborhood_translations(cusp_neighborhoods, 0, &meridian, &longitude);
    EXPECT_NEAR(complex_modulus(meridian), 0.4330127018922193, tolerance);
    EXPECT_NEAR(longitude.real, 1.5, tolerance);
    EXPECT_EQ(longitude.imag, 0.0);

    CuspNbhdSegmentList *triangulation = get_cusp_neighborhood_triangulation(cusp_neighborhoods, 0);
    EXPECT_EQ(triangulation->num_segments, 12);
    free_cusp_neighborhood_segment_list(triangulation);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// A 2-3 move and the 3-2 move that undoes it hand the positions on to the
// new tetrahedra: the layout still fits together and the pictures stay.
TEST(CuspNbhdPositions, MovesCarryThePositions)
{
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("F1.tri");
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;

    ASSERT_EQ(two_to_three(manifold->tet_list_begin.next, 0, &manifold->num_tetrahedra, FALSE), result_ok);
    ASSERT_EQ(manifold->num_tetrahedra, 3);
    EXPECT_EQ(position_faults(cusp_neighborhoods), "");
    EXPECT_EQ(triangles_in_use(manifold, right_handed), 12);

    // The move's new class, the only one of order 3.
    std::vector<EdgeClass *> classes = list_vector(all_edge_classes(manifold));
    auto order_three = std::find_if(classes.begin(), classes.end(), [](EdgeClass *edge) { return edge->order == 3; });
    ASSERT_NE(order_three, classes.end());
    EdgeClass *where_to_resume;
    ASSERT_EQ(three_to_two(*order_three, &where_to_resume, &manifold->num_tetrahedra, FALSE), result_ok);
    ASSERT_EQ(manifold->num_tetrahedra, 2);
    EXPECT_EQ(position_faults(cusp_neighborhoods), "");
    EXPECT_EQ(triangles_in_use(manifold, right_handed), 8);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// A random retriangulation keeps a positioned triangulation's shapes, and
// every move it makes hands the positions on.
TEST(CuspNbhdPositions, RandomRetriangulationKeepsShapesAndPositions)
{
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("F1.tri");
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    for (int k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            tet->flag = -7;
        randomize_triangulation(manifold);
        // The moves made new tetrahedra, which do not carry the mark.
        int unmarked = 0;
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            unmarked += tet->flag != -7;
        EXPECT_GT(unmarked, 0);
        ASSERT_EQ(manifold->solution_type[complete], solution_geometric);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            ASSERT_NE(tet->shape[complete], nullptr);
        EXPECT_EQ(position_faults(cusp_neighborhoods), "");
        EXPECT_EQ(triangles_in_use(manifold, right_handed), 4 * manifold->num_tetrahedra);
    }
    free_cusp_neighborhoods(cusp_neighborhoods);
}

TEST(CuspNbhdPositions, CornerFlows)
{
    struct FlowCase {
        int A, B, flow;
    };
    const FlowCase cases[] = {
        {2, -2, -2}, {0, -3, 0}, {-2, 2, 2}, {3, -1, -1}, {-1, 3, 1}, {2, 3, 0}, {-2, -3, 0}, {0, 0, 0}, {-4, 0, 0},
    };
    for (const FlowCase &c : cases)
        EXPECT_EQ(corner_flow(c.A, c.B), c.flow) << c.A << " " << c.B;
}

TEST(CuspNbhdPositions, AComponentLargerThanItsQueueIsFatal)
{
    expect_fatal_errors({
        {"a queue of one triangle",
         [] {
             CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("F1.tri");
             Triangulation *manifold = cusp_neighborhoods->its_triangulation;
             allocate_cross_sections(manifold);
             compute_cross_sections(manifold);
             for (Tetrahedron *tet : all_tetrahedra(manifold))
                 for (auto &sheet : tet->cusp_nbhd_position->in_use)
                     for (Boolean &in_use : sheet)
                         in_use = FALSE;
             set_one_component(manifold->tet_list_begin.next, right_handed, 0, 1);
         },
         "set_one_component", "cusp_neighborhoods"},
    });
}

// --- Segments -----------------------------------------------------------------------------

// With every tilt 0 no face is a face of the canonical decomposition (its
// tilt sum is above -1e-7): both pictures are empty.
TEST(CuspNbhdSegments, NoCanonicalFaceGivesNoSegment)
{
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("F1.tri");
    ASSERT_NE(cusp_neighborhoods, nullptr);
    for (Tetrahedron *tet : all_tetrahedra(cusp_neighborhoods->its_triangulation))
        for (double &tilt : tet->tilt)
            tilt = 0.0;
    CuspNbhdSegmentList *triangulation = get_cusp_neighborhood_triangulation(cusp_neighborhoods, 0);
    EXPECT_EQ(triangulation->num_segments, 0);
    free_cusp_neighborhood_segment_list(triangulation);
    for (Tetrahedron *tet : all_tetrahedra(cusp_neighborhoods->its_triangulation))
        tet->tilt[0] = -0.5e-7;
    CuspNbhdSegmentList *Ford_domain = get_cusp_neighborhood_Ford_domain(cusp_neighborhoods, 0);
    EXPECT_EQ(Ford_domain->num_segments, 0);
    free_cusp_neighborhood_segment_list(Ford_domain);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// A corner of a vertex triangle as the pictures draw it: its position in
// the cusp's plane, scaled by the displacement, and the index of the edge
// class on which it lies.
struct DrawnCorner {
    Complex position;
    int edge_index;
};

std::vector<DrawnCorner> drawn_corners(Triangulation *manifold, int cusp_index)
{
    std::vector<DrawnCorner> corners;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (VertexIndex v = 0; v < 4; v++) {
            if (tet->cusp[v]->index != cusp_index)
                continue;
            for (int h = right_handed; h <= left_handed; h++) {
                if (!tet->cusp_nbhd_position->in_use[h][v])
                    continue;
                for (VertexIndex w = 0; w < 4; w++)
                    if (w != v)
                        corners.push_back({complex_real_mult(tet->cusp[v]->displacement_exp,
                                                             tet->cusp_nbhd_position->x[h][v][w]),
                                           tet->edge_class[edge_between_vertices[v][w]]->index});
            }
        }
    return corners;
}

// Whether some drawn corner on the edge class edge_index lies at point.
bool corner_of_edge_at(const std::vector<DrawnCorner> &corners, int edge_index, Complex point)
{
    for (const DrawnCorner &corner : corners)
        if (corner.edge_index == edge_index && complex_modulus(complex_minus(corner.position, point)) < tolerance)
            return true;
    return false;
}

// The cusp triangulation's segments are the sides of the vertex triangles:
// each runs between the corners on its start and end edges, round the edge
// opposite in the face. Each end is a drawn corner of the edge class the
// segment names there; the figure-eight's two classes are drawn at
// different points, so a class named wrongly has no corner at that end.
TEST(CuspNbhdSegments, SegmentsJoinTheCornersTheyName)
{
    CuspNeighborhoods *cusp_neighborhoods = figure_eight_at_reach();
    ASSERT_NE(cusp_neighborhoods, nullptr);
    CuspNbhdSegmentList *triangulation = get_cusp_neighborhood_triangulation(cusp_neighborhoods, 0);
    ASSERT_EQ(triangulation->num_segments, 12);
    // The query numbered the edge classes; the corners are read with that numbering.
    const std::vector<DrawnCorner> corners = drawn_corners(cusp_neighborhoods->its_triangulation, 0);
    for (int k = 0; k < 12; k++) {
        const CuspNbhdSegment &segment = triangulation->segment[k];
        EXPECT_TRUE(corner_of_edge_at(corners, segment.start_index, segment.endpoint[0])) << "segment " << k;
        EXPECT_TRUE(corner_of_edge_at(corners, segment.end_index, segment.endpoint[1])) << "segment " << k;
        EXPECT_FALSE(corner_of_edge_at(corners, 1 - segment.start_index, segment.endpoint[0])) << "segment " << k;
        EXPECT_FALSE(corner_of_edge_at(corners, 1 - segment.end_index, segment.endpoint[1])) << "segment " << k;
    }
    // Twelve different sides; each edge class both starts and ends six.
    int starts[2] = {0, 0}, ends[2] = {0, 0};
    for (int k = 0; k < 12; k++) {
        const CuspNbhdSegment &segment = triangulation->segment[k];
        starts[segment.start_index]++;
        ends[segment.end_index]++;
        for (int j = 0; j < k; j++) {
            const CuspNbhdSegment &other = triangulation->segment[j];
            Complex middle = complex_real_mult(0.5, complex_plus(segment.endpoint[0], segment.endpoint[1]));
            Complex other_middle = complex_real_mult(0.5, complex_plus(other.endpoint[0], other.endpoint[1]));
            EXPECT_GT(complex_modulus(complex_minus(middle, other_middle)), 0.1) << k << " " << j;
        }
    }
    EXPECT_EQ(starts[0] + starts[1], 12);
    EXPECT_EQ(starts[0], ends[0]);
    free_cusp_neighborhood_segment_list(triangulation);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// --- Horoballs ----------------------------------------------------------------------------

// Full-sized horoballs have height exactly 1 at the reach, up to rounding:
// the cutoff is lowered by 1e-6 first, so a cutoff of 1 keeps them.
TEST(CuspNbhdHoroballs, ACutoffAtAHeightKeepsIt)
{
    CuspNeighborhoods *cusp_neighborhoods = figure_eight_at_reach();
    ASSERT_NE(cusp_neighborhoods, nullptr);
    CuspNbhdHoroballList *list = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, 1.0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->num_horoballs, 4);
    free_cusp_neighborhood_horoball_list(list);
    list = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, 1.0 + 2e-6);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->num_horoballs, 0);
    EXPECT_EQ(list->horoball, nullptr);
    free_cusp_neighborhood_horoball_list(list);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// Horoballs of heights 1 and 1/3 are all there are above 0.3: the full list
// finds, up to the cusp's translations, the quick list's twelve.
TEST(CuspNbhdHoroballs, TheFullListFindsTheQuickListsHoroballs)
{
    CuspNeighborhoods *cusp_neighborhoods = figure_eight_at_reach();
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Complex meridian, longitude;
    get_cusp_neighborhood_translations(cusp_neighborhoods, 0, &meridian, &longitude);
    CuspNbhdHoroballList *quick = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, FALSE, 0.0);
    CuspNbhdHoroballList *full = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, 0.3);
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->num_horoballs, quick->num_horoballs);
    for (int k = 0; k < full->num_horoballs; k++) {
        int matches = 0;
        for (int j = 0; j < quick->num_horoballs; j++) {
            Complex delta = complex_minus(full->horoball[k].center, quick->horoball[j].center);
            double m = std::floor(delta.imag / meridian.imag + 0.5);
            delta = complex_minus(delta, complex_real_mult(m, meridian));
            delta.real -= std::floor(delta.real / longitude.real + 0.5) * longitude.real;
            if (complex_modulus(delta) < 1e-9 && std::abs(full->horoball[k].radius - quick->horoball[j].radius) < 1e-9)
                matches++;
        }
        EXPECT_EQ(matches, 1) << k;
    }
    free_cusp_neighborhood_horoball_list(quick);
    free_cusp_neighborhood_horoball_list(full);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// The random keys only find repeats: two rand states give the same list,
// by ascending radius.
TEST(CuspNbhdHoroballs, TheSameListFromTwoRandStates)
{
    CuspNeighborhoods *cusp_neighborhoods = figure_eight_at_reach();
    ASSERT_NE(cusp_neighborhoods, nullptr);
    rand_skip(0);
    CuspNbhdHoroballList *first = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, 0.1);
    rand_skip(12345);
    CuspNbhdHoroballList *second = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, 0.1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->num_horoballs, second->num_horoballs);
    ASSERT_GT(first->num_horoballs, 12);
    for (int k = 0; k < first->num_horoballs; k++) {
        EXPECT_EQ(first->horoball[k].radius, second->horoball[k].radius);
        EXPECT_EQ(first->horoball[k].center.real, second->horoball[k].center.real);
        EXPECT_EQ(first->horoball[k].center.imag, second->horoball[k].center.imag);
        if (k > 0) {
            EXPECT_LE(first->horoball[k - 1].radius, first->horoball[k].radius);
        }
        // Half the height at least half the cutoff.
        EXPECT_GE(first->horoball[k].radius, 0.05 - 1e-6);
    }
    free_cusp_neighborhood_horoball_list(first);
    free_cusp_neighborhood_horoball_list(second);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// Cutoffs at which the development would not end give no list: at or below
// 0 (after the 1e-6 it is lowered by) and not finite, at once. Each within a
// time limit, nothing left allocated.
TEST(CuspNbhdHoroballs, CutoffsWithoutEndGiveNoList)
{
    const double cutoffs[] = {0.0,     -1.0, -std::numeric_limits<double>::infinity(),
                              1e-12,   5e-7, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    ChildResult child = run_in_child([&] {
        alarm(120);
        CuspNeighborhoods *cusp_neighborhoods = figure_eight_at_reach();
        for (double cutoff : cutoffs) {
            int blocks = malloc_calls();
            CuspNbhdHoroballList *list = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, cutoff);
            std::printf("%s%s", list == nullptr ? "null" : "list", malloc_calls() == blocks ? " " : "+ ");
        }
        // The quick list takes no cutoff.
        CuspNbhdHoroballList *quick =
            get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, FALSE, std::numeric_limits<double>::quiet_NaN());
        std::printf("%d", quick->num_horoballs);
    });
    EXPECT_EQ(child.exit_status, 0);
    EXPECT_EQ(child.out, "null null null null null null null 12");
}

TEST(CuspNbhdHoroballs, DuplicatesUpToTheTranslationsAreCulled)
{
    Cusp cusp;
    initialize_cusp(&cusp);
    cusp.translation[M] = {0.0, 1.0};
    cusp.translation[L] = {3.4641016151377544, 0.0};
    cusp.displacement_exp = 1.0;
    const Complex lattice_vector = {2 * 3.4641016151377544, -3.0};

    struct CullCase {
        const char *name;
        double offset;  // along the real axis, beyond a lattice vector
        double radius;  // of the second horoball; the first is 0.5
        int kept;
    };
    const CullCase cases[] = {
        {"0.3 apart", 0.3, 0.5, 1},
        {"0.6 apart", 0.6, 0.5, 2},
        {"0.3 apart, the second smaller beyond the margin", 0.3, 0.498, 2},
    };
    for (const CullCase &c : cases) {
        SCOPED_TRACE(c.name);
        CuspNbhdHoroball horoballs[2] = {{{0.2, 0.1}, 0.5, 0}, {{0.0, 0.0}, c.radius, 0}};
        horoballs[1].center = complex_plus(complex_plus(horoballs[0].center, lattice_vector), {c.offset, 0.0});
        // Sorted by radius, as the entry sorts them.
        if (horoballs[1].radius < horoballs[0].radius)
            std::swap(horoballs[0], horoballs[1]);
        CuspNbhdHoroballList list = {2, horoballs};
        cull_duplicate_horoballs(&cusp, &list);
        EXPECT_EQ(list.num_horoballs, c.kept);
    }
}

TEST(CuspNbhdHoroballs, CompareHoroballs)
{
    CuspNbhdHoroball small = {Zero, 0.25, 0}, large = {Zero, 0.5, 1}, other_small = {One, 0.25, 1};
    EXPECT_EQ(compare_horoballs(&small, &large), -1);
    EXPECT_EQ(compare_horoballs(&large, &small), 1);
    EXPECT_EQ(compare_horoballs(&small, &other_small), 0);
}

}  // namespace
