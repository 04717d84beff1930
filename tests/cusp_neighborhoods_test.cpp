// Tests of the cusp-neighbourhood handle against the geometry of the
// figure-eight knot complement (two regular ideal tetrahedra, one cusp) and
// of the Whitehead link complement (one regular ideal octahedron, two cusps
// that an isometry exchanges): displacements, reaches, stoppers, ties, the
// refusals of construction, every picture of the figure-eight's cusp at
// displacement 0 and at its reach, under both program forms, and the full
// horoball lists at small cutoffs against the arithmetic of the two
// manifolds' groups.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "cusp_neighborhoods.h"
#include "cusp_cross_sections.h"
#include "dedup_forms.h"
#include "find_cusp.h"
#include "hyperbolic_structure.h"
#include "interface.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "triangulations.h"
#include "volume.h"
#include "cusp_fixtures.h"
#include "lists.h"
#include "move_helpers.h"
#include "neighborhood_support.h"
#include "shape_pipeline.h"
#include "test_support.h"
#include "tolerances.h"

using namespace cusp_neighborhood_steps;

namespace {

constexpr double tolerance = 1e-10;

// One row of the figure-eight's facts: at displacement 0, and at the reach,
// where the cusp is maximal and every length exp(reach) = 4/sqrt(3) times
// as long.
struct FigureEightRow {
    const char *name;
    double displacement;
    double intercusp_distance;
    double cusp_volume;
    double meridian, longitude;
    double triangulation_side;  // a side of a vertex triangle
    double Ford_side;           // the distance between neighbouring centroids
    double big_radius, small_radius;
    int full_count;  // the full list with cutoff 0.7
};

const FigureEightRow at_displacement_0 = {
    "displacement 0", 0.0,  figure_eight_intercusp_distance, 0.3247595264191645, 0.4330127018922193, 1.5,
    0.4330127018922193, 0.25, 0.09375,
    0.03125,          0};
const FigureEightRow at_reach = {
    "the reach", figure_eight_reach, 0.0, 1.7320508075688772, 1.0, 3.4641016151377544, 1.0, 0.5773502691896258,
    0.5,         1.0 / 6.0,          4};

double segment_length(const CuspNbhdSegment &segment)
{
    return complex_modulus(complex_minus(segment.endpoint[1], segment.endpoint[0]));
}

void expect_figure_eight_row(CuspNeighborhoods *cusp_neighborhoods, const FigureEightRow &row)
{
    SCOPED_TRACE(row.name);
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    ASSERT_EQ(get_num_cusp_neighborhoods(cusp_neighborhoods), 1);

    EXPECT_NEAR(get_cusp_neighborhood_displacement(cusp_neighborhoods, 0), row.displacement, tolerance);
    for (EdgeClass *edge : all_edge_classes(manifold))
        EXPECT_NEAR(edge->intercusp_distance, row.intercusp_distance, tolerance);
    EXPECT_NEAR(get_cusp_neighborhood_reach(cusp_neighborhoods, 0), figure_eight_reach, tolerance);
    EXPECT_NEAR(get_cusp_neighborhood_max_reach(cusp_neighborhoods), figure_eight_reach, tolerance);
    EXPECT_NEAR(get_cusp_neighborhood_stopping_displacement(cusp_neighborhoods, 0), figure_eight_reach, tolerance);
    EXPECT_EQ(get_cusp_neighborhood_stopper_cusp_index(cusp_neighborhoods, 0), 0);
    EXPECT_NEAR(get_cusp_neighborhood_cusp_volume(cusp_neighborhoods, 0), row.cusp_volume, tolerance);
    EXPECT_NEAR(get_cusp_neighborhood_manifold_volume(cusp_neighborhoods), figure_eight_volume, known_value_tolerance);
    EXPECT_EQ(get_cusp_neighborhood_topology(cusp_neighborhoods, 0), torus_cusp);
    EXPECT_FALSE(get_cusp_neighborhood_tie(cusp_neighborhoods, 0));

    // The cusp shape 2 sqrt(3) i: the longitude real, the meridian square to it.
    Complex meridian, longitude;
    get_cusp_neighborhood_translations(cusp_neighborhoods, 0, &meridian, &longitude);
    EXPECT_NEAR(complex_modulus(meridian), row.meridian, tolerance);
    EXPECT_EQ(longitude.imag, 0.0);
    EXPECT_NEAR(longitude.real, row.longitude, tolerance);
    EXPECT_NEAR(meridian.real, 0.0, tolerance);

    // Every face of the two tetrahedra is a face of the canonical
    // decomposition; each of the four glued face pairs shows three sides.
    CuspNbhdSegmentList *triangulation = get_cusp_neighborhood_triangulation(cusp_neighborhoods, 0);
    ASSERT_EQ(triangulation->num_segments, 12);
    for (int k = 0; k < 12; k++) {
        EXPECT_NEAR(segment_length(triangulation->segment[k]), row.triangulation_side, tolerance);
        EXPECT_GE(triangulation->segment[k].start_index, 0);
        EXPECT_LE(triangulation->segment[k].middle_index, 1);
    }
    free_cusp_neighborhood_segment_list(triangulation);

    // The dual points are the centroids of the equilateral triangles.
    CuspNbhdSegmentList *Ford_domain = get_cusp_neighborhood_Ford_domain(cusp_neighborhoods, 0);
    ASSERT_EQ(Ford_domain->num_segments, 12);
    for (int k = 0; k < 12; k++) {
        EXPECT_NEAR(segment_length(Ford_domain->segment[k]), row.Ford_side, tolerance);
        EXPECT_EQ(Ford_domain->segment[k].start_index, -1);
    }
    free_cusp_neighborhood_segment_list(Ford_domain);
    double scale = std::exp(row.displacement);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++) {
            ASSERT_TRUE(tet->cusp_nbhd_position->in_use[right_handed][v]);
            const Complex *x = tet->cusp_nbhd_position->x[right_handed][v];
            Complex centroid = Zero;
            for (int w = 0; w < 4; w++)
                if (w != v)
                    centroid = complex_plus(centroid, complex_real_mult(scale / 3.0, x[w]));
            EXPECT_NEAR(complex_modulus(complex_minus(x[v], centroid)), 0.0, tolerance);
        }

    // Four horoballs at the far ends of the two edges, eight at the fourth
    // vertices of the tetrahedra beyond the faces, a third as high.
    CuspNbhdHoroballList *quick = nullptr;
    EXPECT_EQ(count_rand_draws([&] { quick = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, FALSE, 0.7); }),
              0);
    ASSERT_EQ(quick->num_horoballs, 12);
    for (int k = 0; k < 12; k++) {
        EXPECT_NEAR(quick->horoball[k].radius, k < 8 ? row.small_radius : row.big_radius, tolerance);
        EXPECT_EQ(quick->horoball[k].cusp_index, 0);
    }
    free_cusp_neighborhood_horoball_list(quick);

    // One draw per lifted tetrahedron at the cusp: eight triangles.
    CuspNbhdHoroballList *full = nullptr;
    EXPECT_EQ(count_rand_draws([&] { full = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, 0.7); }),
              8);
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->num_horoballs, row.full_count);
    if (row.full_count == 0) {
        EXPECT_EQ(full->horoball, nullptr);
    }
    for (int k = 0; k < full->num_horoballs; k++)
        EXPECT_NEAR(full->horoball[k].radius, 0.5, tolerance);
    free_cusp_neighborhood_horoball_list(full);
}

struct FormsCase {
    const char *name;
    const KernelForms *forms;
};
const FormsCase forms_cases[] = {{"shared forms", &shared_forms}, {"dedup's forms", &dedup_forms}};
const char *const figure_eight_fixtures[] = {"F1.tri", "dedup/figure_eight.tri"};

TEST(CuspNeighborhoods, FigureEightAtDisplacementZeroAndAtItsReach)
{
    for (const FormsCase &forms_case : forms_cases)
        for (const char *fixture : figure_eight_fixtures) {
            SCOPED_TRACE(std::string(forms_case.name) + ", " + fixture);
            int blocks = malloc_calls();
            {
                FormsScope scope(forms_case.forms);
                CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture(fixture);
                ASSERT_NE(cusp_neighborhoods, nullptr);
                expect_figure_eight_row(cusp_neighborhoods, at_displacement_0);

                // Beyond the stopping displacement: clamped to it.
                set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, 5.0);
                expect_figure_eight_row(cusp_neighborhoods, at_reach);
                EXPECT_EQ(position_faults(cusp_neighborhoods), "");

                // Below 0, and NaN: 0.
                set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, -1.0);
                EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 0), 0.0);
                set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, 5.0);
                set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, std::numeric_limits<double>::quiet_NaN());
                expect_figure_eight_row(cusp_neighborhoods, at_displacement_0);
                free_cusp_neighborhoods(cusp_neighborhoods);
            }
            EXPECT_EQ(malloc_calls(), blocks);
        }
}

// The tilts follow the displacement: at the reach each face's tilt is the
// displacement-0 tilt -0.125 (minus the inradius of a vertex triangle),
// scaled by exp(reach), so the dual points stay at the centroids.
// Displacements the manifold's cusps carry are not the handle's: it starts,
// and canonizes, at displacement 0.
TEST(CuspNeighborhoods, TiltsFollowTheDisplacement)
{
    Triangulation *manifold = solved_fixture("F1.tri");
    ASSERT_NE(manifold, nullptr);
    first_cusp(manifold)->displacement = 0.5;
    first_cusp(manifold)->displacement_exp = std::exp(0.5);
    CuspNeighborhoods *cusp_neighborhoods = initialize_cusp_neighborhoods(manifold);
    free_triangulation(manifold);
    ASSERT_NE(cusp_neighborhoods, nullptr);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 0), 0.0);
    for (Tetrahedron *tet : all_tetrahedra(cusp_neighborhoods->its_triangulation))
        for (int f = 0; f < 4; f++)
            EXPECT_NEAR(tet->tilt[f], -0.125, tolerance);
    set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, 0.5);
    for (Tetrahedron *tet : all_tetrahedra(cusp_neighborhoods->its_triangulation))
        for (int f = 0; f < 4; f++)
            EXPECT_NEAR(tet->tilt[f], -0.125 * std::exp(0.5), tolerance);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

TEST(CuspNeighborhoods, RightAfterConstruction)
{
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("F1.tri");
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    for (Cusp *cusp : all_cusps(manifold)) {
        EXPECT_EQ(cusp->displacement, 0.0);
        EXPECT_EQ(cusp->displacement_exp, 1.0);
        EXPECT_FALSE(cusp->is_tied);
    }
    EXPECT_EQ(manifold->tie_group_reach, 0.0);
    EXPECT_EQ(get_cusp_neighborhood_cusp_volume(cusp_neighborhoods, 0), 0.3247595264191645);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// The copy is the caller's: it outlives the handle, at displacement 0.
TEST(CuspNeighborhoods, TheManifoldCopySurvivesTheHandle)
{
    int blocks = malloc_calls();
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("F1.tri");
    ASSERT_NE(cusp_neighborhoods, nullptr);
    set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, 0.5);
    Triangulation *copy = get_cusp_neighborhood_manifold(cusp_neighborhoods);
    // The positions are copied, and the stopper is the copy's own cusp.
    Tetrahedron *tet = cusp_neighborhoods->its_triangulation->tet_list_begin.next;
    for (Tetrahedron *copy_tet : all_tetrahedra(copy)) {
        ASSERT_NE(copy_tet->cusp_nbhd_position, nullptr);
        EXPECT_NE(copy_tet->cusp_nbhd_position, tet->cusp_nbhd_position);
        EXPECT_EQ(std::memcmp(copy_tet->cusp_nbhd_position, tet->cusp_nbhd_position, sizeof(CuspNbhdPosition)), 0);
        tet = tet->next;
    }
    EXPECT_EQ(first_cusp(copy)->stopper_cusp, first_cusp(copy));
    free_cusp_neighborhoods(cusp_neighborhoods);

    ASSERT_EQ(copy->num_cusps, 1);
    EXPECT_EQ(list_count(all_tetrahedra(copy)), 2);
    for (Cusp *cusp : all_cusps(copy)) {
        EXPECT_EQ(cusp->displacement, 0.0);
        EXPECT_EQ(cusp->displacement_exp, 1.0);
    }
    EXPECT_NEAR(volume(copy, nullptr), figure_eight_volume, known_value_tolerance);
    free_triangulation(copy);
    EXPECT_EQ(malloc_calls(), blocks);
}

// --- Refusals -------------------------------------------------------------------

// A flat solution only: one torus cusp, edge classes of orders 10 and 2.
const char *const flat_text = "% ulk\n"
                              "x\n"
                              "1 0 1.000 1vu 2wv 1xw 2vx 1xv 2wx 1vw 2uv 1wu 2uw\n"
                              " 2 0 1.000 1xu 2ux\n";

TEST(CuspNeighborhoods, RefusedManifoldsLeaveNothingAllocated)
{
    struct RefusalCase {
        const char *name;
        Triangulation *(*manifold)();
    };
    const RefusalCase cases[] = {
        {"a cusp filled (2, 4), not relatively prime",
         [] {
             Triangulation *manifold = solved_fixture("F1.tri");
             set_cusp_info(manifold, 0, FALSE, 2.0, 4.0);
             return manifold;
         }},
        {"the only cusp filled (5, 1)",
         [] {
             Triangulation *manifold = solved_fixture("F1.tri");
             set_cusp_info(manifold, 0, FALSE, 5.0, 1.0);
             do_Dehn_filling(manifold);
             return manifold;
         }},
        {"no structure but a flat one", [] { return solved_text(flat_text); }},
    };
    for (const RefusalCase &refusal : cases) {
        SCOPED_TRACE(refusal.name);
        Triangulation *manifold = refusal.manifold();
        ASSERT_NE(manifold, nullptr);
        int blocks = malloc_calls();
        EXPECT_EQ(initialize_cusp_neighborhoods(manifold), nullptr);
        EXPECT_EQ(malloc_calls(), blocks);
        free_triangulation(manifold);
    }
}

// The lattice of translations, whatever basis the curves give: the area of
// its cell and its shortest vector.
double cell_area(Complex meridian, Complex longitude)
{
    return std::abs(meridian.real * longitude.imag - meridian.imag * longitude.real);
}

double shortest_translation(Complex meridian, Complex longitude)
{
    double shortest = std::numeric_limits<double>::infinity();
    for (int a = -4; a <= 4; a++)
        for (int b = -4; b <= 4; b++)
            if (a != 0 || b != 0)
                shortest = std::min(shortest, complex_modulus(complex_plus(complex_real_mult(a, meridian),
                                                                           complex_real_mult(b, longitude))));
    return shortest;
}

// The facts of a cusp of 8 equilateral triangles in a manifold of two regular
// ideal tetrahedra, whatever basis the curves give: the volume, the reach,
// the cell of the translations (the cusp's area 3 sqrt(3) / 8) and its
// shortest vector, and a layout that fits together.
void expect_cusp_of_two_regular_tetrahedra(CuspNeighborhoods *cusp_neighborhoods, double shortest)
{
    ASSERT_EQ(get_num_cusp_neighborhoods(cusp_neighborhoods), 1);
    EXPECT_NEAR(get_cusp_neighborhood_manifold_volume(cusp_neighborhoods), figure_eight_volume, resolved_value_tolerance);
    EXPECT_NEAR(get_cusp_neighborhood_reach(cusp_neighborhoods, 0), figure_eight_reach, tolerance);
    Complex meridian, longitude;
    get_cusp_neighborhood_translations(cusp_neighborhoods, 0, &meridian, &longitude);
    EXPECT_NEAR(cell_area(meridian, longitude), 0.649519052838329, tolerance);
    EXPECT_NEAR(shortest_translation(meridian, longitude), shortest, tolerance);
    EXPECT_EQ(position_faults(cusp_neighborhoods), "");
}

// The sister of the figure-eight, two regular ideal tetrahedra too, has the
// hexagonal cusp of side two triangle sides; the Whitehead link complement
// with one cusp filled (3, 1) is the sister (H1 = Z + Z/5), so the filled
// cusp is closed up and the handle sees the sister's one cusp.
TEST(CuspNeighborhoods, AFilledCuspIsClosedUp)
{
    struct LatticeCase {
        const char *name;
        Triangulation *(*manifold)();
        const char *homology;
        double shortest;
    };
    const LatticeCase cases[] = {
        {"the figure-eight", [] { return solved_fixture("F1.tri"); }, "Z", 0.4330127018922193},
        {"its sister", [] { return solved_fixture("two_regular_ideal.tri"); }, "Z + Z/5", 0.8660254037844386},
        {"the Whitehead link complement filled (3, 1)",
         [] {
             Triangulation *manifold = solved_fixture("whitehead.tri");
             set_cusp_info(manifold, 1, FALSE, 3.0, 1.0);
             do_Dehn_filling(manifold);
             return manifold;
         },
         "Z + Z/5", 0.8660254037844386},
    };
    for (const LatticeCase &c : cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = c.manifold();
        ASSERT_NE(manifold, nullptr);
        CuspNeighborhoods *cusp_neighborhoods = initialize_cusp_neighborhoods(manifold);
        free_triangulation(manifold);
        ASSERT_NE(cusp_neighborhoods, nullptr);
        expect_cusp_of_two_regular_tetrahedra(cusp_neighborhoods, c.shortest);
        Triangulation *copy = get_cusp_neighborhood_manifold(cusp_neighborhoods);
        EXPECT_EQ(first_homology(copy), c.homology);
        free_triangulation(copy);
        free_cusp_neighborhoods(cusp_neighborhoods);
    }
}

// Canonization brings any triangulation of the figure-eight back to its two
// regular ideal tetrahedra, so the handle sees the same cusp; a structure
// that is not geometric is made so first (seeds 2 and 3).
TEST(CuspNeighborhoods, AGrownTriangulationGivesTheSameCusp)
{
    for (unsigned seed = 1; seed <= 3; seed++) {
        SCOPED_TRACE(seed);
        Triangulation *manifold = grown_fixture("F1.tri", 2 + static_cast<int>(seed), seed);
        ASSERT_NE(manifold, nullptr);
        ASSERT_GT(manifold->num_tetrahedra, 2);
        EXPECT_EQ(manifold->solution_type[complete], seed == 1 ? solution_geometric : solution_nongeometric);
        CuspNeighborhoods *cusp_neighborhoods = initialize_cusp_neighborhoods(manifold);
        free_triangulation(manifold);
        ASSERT_NE(cusp_neighborhoods, nullptr);
        EXPECT_EQ(cusp_neighborhoods->its_triangulation->num_tetrahedra, 2);
        expect_cusp_of_two_regular_tetrahedra(cusp_neighborhoods, 0.4330127018922193);
        CuspNbhdSegmentList *triangulation = get_cusp_neighborhood_triangulation(cusp_neighborhoods, 0);
        EXPECT_EQ(triangulation->num_segments, 12);
        free_cusp_neighborhood_segment_list(triangulation);
        free_cusp_neighborhoods(cusp_neighborhoods);
    }
}

// An unsolved manifold is solved on the way.
TEST(CuspNeighborhoods, AnUnsolvedManifoldIsSolved)
{
    Triangulation *manifold = read_fixture("F1.tri");
    ASSERT_NE(manifold, nullptr);
    peripheral_curves(manifold);
    orient(manifold);
    fix_peripheral_orientations(manifold);
    ASSERT_EQ(manifold->solution_type[complete], solution_none);

    CuspNeighborhoods *cusp_neighborhoods = initialize_cusp_neighborhoods(manifold);
    free_triangulation(manifold);
    ASSERT_NE(cusp_neighborhoods, nullptr);
    expect_cusp_of_two_regular_tetrahedra(cusp_neighborhoods, 0.4330127018922193);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

TEST(CuspNeighborhoods, NullHandlesAndLists)
{
    EXPECT_EQ(get_num_cusp_neighborhoods(nullptr), 0);
    int blocks = malloc_calls();
    free_cusp_neighborhoods(nullptr);
    free_cusp_neighborhood_segment_list(nullptr);
    free_cusp_neighborhood_horoball_list(nullptr);
    EXPECT_EQ(malloc_calls(), blocks);
}

TEST(CuspNeighborhoods, FatalErrors)
{
    expect_fatal_errors({
        {"an unknown cusp index",
         [] {
             CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("F1.tri");
             get_cusp_neighborhood_reach(cusp_neighborhoods, 1);
         },
         "find_cusp", "find_cusp"},
        {"no peripheral curves, so nothing is laid out",
         [] {
             Triangulation *manifold = solved_fixture("F1.tri");
             for (Tetrahedron *tet : all_tetrahedra(manifold))
                 for (auto &curve : tet->curve)
                     for (auto &sheet : curve)
                         for (auto &vertex : sheet)
                             for (int &count : vertex)
                                 count = 0;
             initialize_cusp_neighborhoods(manifold);
         },
         "compute_cusp_nbhd_positions", "cusp_neighborhoods"},
        {"positions allocated twice",
         [] {
             CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("F1.tri");
             allocate_cusp_nbhd_positions(cusp_neighborhoods);
         },
         "allocate_cusp_nbhd_positions", "cusp_neighborhoods"},
    });
}

// With no shrinking step allowed, a tie group that needs one to meet an edge
// within itself gets its present displacement as its reach: the tied cusp
// may shrink but not grow. With the steps, it reaches as far as alone.
TEST(CuspNeighborhoods, ATieGroupReachOutOfStepsKeepsTheGroupWhereItIs)
{
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture("whitehead.tri");
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, 0.1);
    set_cusp_neighborhood_tie(cusp_neighborhoods, 0, TRUE);
    EXPECT_NEAR(manifold->tie_group_reach, get_cusp_neighborhood_reach(cusp_neighborhoods, 0), coarse_solve_tolerance);

    compute_tie_group_reach(cusp_neighborhoods, 0);
    EXPECT_EQ(manifold->tie_group_reach, 0.1);
    set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, 5.0);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 0), 0.1);
    set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, 0.05);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 0), 0.05);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// --- Two cusps ---------------------------------------------------------------------

// The Whitehead link complement, built in a child that must finish within the
// time given: the reach loops shrink the other cusp until canonization
// yields an edge from a cusp to itself.
CuspNeighborhoods *whitehead_neighborhoods()
{
    return neighborhoods_of_fixture("whitehead.tri");
}

TEST(CuspNeighborhoods, WhiteheadConstructionEnds)
{
    ChildResult child = run_in_child([] {
        alarm(60);
        CuspNeighborhoods *cusp_neighborhoods = whitehead_neighborhoods();
        std::printf("%d", cusp_neighborhoods == nullptr ? -1 : get_num_cusp_neighborhoods(cusp_neighborhoods));
    });
    EXPECT_EQ(child.exit_status, 0);
    EXPECT_EQ(child.out, "2");
}

TEST(CuspNeighborhoods, WhiteheadCuspsAreAlike)
{
    CuspNeighborhoods *cusp_neighborhoods = whitehead_neighborhoods();
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    EXPECT_NEAR(get_cusp_neighborhood_manifold_volume(cusp_neighborhoods), 3.663862376708876, known_value_tolerance);

    // An isometry exchanges the cusps: equal reaches, each its own stopper
    // or the other's at the same displacement.
    double reach0 = get_cusp_neighborhood_reach(cusp_neighborhoods, 0);
    double reach1 = get_cusp_neighborhood_reach(cusp_neighborhoods, 1);
    EXPECT_NEAR(reach0, reach1, coarse_solve_tolerance);
    EXPECT_GT(reach0, 0.0);
    EXPECT_NEAR(get_cusp_neighborhood_max_reach(cusp_neighborhoods), reach0, coarse_solve_tolerance);
    EXPECT_NEAR(get_cusp_neighborhood_stopping_displacement(cusp_neighborhoods, 0),
                get_cusp_neighborhood_stopping_displacement(cusp_neighborhoods, 1), coarse_solve_tolerance);
    EXPECT_EQ(position_faults(cusp_neighborhoods), "");

    // After one cusp grows, the triangulation is canonical for the new
    // displacements: tilts computed afresh find no concave face.
    ASSERT_GT(get_cusp_neighborhood_stopping_displacement(cusp_neighborhoods, 0), 0.5 * reach0);
    set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, 0.5 * reach0);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 0), 0.5 * reach0);
    allocate_cross_sections(manifold);
    compute_cross_sections(manifold);
    compute_tilts(manifold);
    free_cross_sections(manifold);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++)
            EXPECT_LE(tet->tilt[f] + tet->neighbor[f]->tilt[evaluate_permutation(tet->gluing[f], f)], 1e-7);
    EXPECT_EQ(position_faults(cusp_neighborhoods), "");
    for (Cusp *cusp : all_cusps(manifold)) {
        EXPECT_EQ(cusp->translation[L].imag, 0.0);
        EXPECT_GT(cusp->translation[L].real, 0.0);
    }
    free_cusp_neighborhoods(cusp_neighborhoods);
}

TEST(CuspNeighborhoods, TyingPullsTheTiedCuspsDown)
{
    CuspNeighborhoods *cusp_neighborhoods = whitehead_neighborhoods();
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;

    set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, 0.3);
    double d0 = get_cusp_neighborhood_displacement(cusp_neighborhoods, 0);
    ASSERT_GT(d0, 0.1);
    set_cusp_neighborhood_tie(cusp_neighborhoods, 0, TRUE);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 0), d0);
    // Alone in its group, the tied cusp reaches as far as it can grow.
    EXPECT_NEAR(manifold->tie_group_reach, get_cusp_neighborhood_reach(cusp_neighborhoods, 0), coarse_solve_tolerance);

    set_cusp_neighborhood_displacement(cusp_neighborhoods, 1, 0.1);
    set_cusp_neighborhood_tie(cusp_neighborhoods, 1, TRUE);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 0), 0.1);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 1), 0.1);
    EXPECT_GT(manifold->tie_group_reach, 0.1);

    // Tied cusps move together, no further than the tie-group reach.
    set_cusp_neighborhood_displacement(cusp_neighborhoods, 1, 5.0);
    double together = get_cusp_neighborhood_displacement(cusp_neighborhoods, 0);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 1), together);
    EXPECT_LE(together, manifold->tie_group_reach);
    // At that displacement the two cusps' neighbourhoods touch.
    EXPECT_NEAR(compute_min_dist(manifold, nullptr, dist_tied_any), 0.0, coarse_solve_tolerance);

    // Untying changes no displacement; untying the last empties the group.
    set_cusp_neighborhood_tie(cusp_neighborhoods, 0, FALSE);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 0), together);
    EXPECT_GT(manifold->tie_group_reach, 0.0);
    set_cusp_neighborhood_tie(cusp_neighborhoods, 1, FALSE);
    EXPECT_EQ(manifold->tie_group_reach, 0.0);

    // Tying a cusp of larger displacement moves it down to the group's.
    set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, 0.05);
    set_cusp_neighborhood_tie(cusp_neighborhoods, 0, TRUE);
    set_cusp_neighborhood_tie(cusp_neighborhoods, 1, TRUE);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 1), 0.05);
    EXPECT_EQ(get_cusp_neighborhood_displacement(cusp_neighborhoods, 0), 0.05);
    EXPECT_EQ(position_faults(cusp_neighborhoods), "");
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// Of two edges at the same least distance from a cusp, the one earlier in
// the list names the stopper.
TEST(CuspNeighborhoods, TheEarlierOfTwoEqualEdgesGivesTheStopper)
{
    CuspNeighborhoods *cusp_neighborhoods = whitehead_neighborhoods();
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    Cusp *cusp0 = find_cusp(manifold, 0);

    // An edge from cusp 0 to itself and one from cusp 0 to cusp 1.
    EdgeClass *self_edge = nullptr, *other_edge = nullptr;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        Tetrahedron *tet = edge->incident_tet;
        Cusp *c0 = tet->cusp[one_vertex_at_edge[edge->incident_edge_index]];
        Cusp *c1 = tet->cusp[other_vertex_at_edge[edge->incident_edge_index]];
        if (c0 == cusp0 && c1 == cusp0 && self_edge == nullptr)
            self_edge = edge;
        if ((c0 == cusp0) != (c1 == cusp0) && other_edge == nullptr)
            other_edge = edge;
    }
    ASSERT_NE(self_edge, nullptr);
    ASSERT_NE(other_edge, nullptr);

    for (EdgeClass *edge : all_edge_classes(manifold))
        edge->intercusp_distance = 10.0;
    self_edge->intercusp_distance = other_edge->intercusp_distance = 0.25 * cusp0->reach;
    stoppers_from_intercusp_distances(manifold);
    Boolean self_first = list_position(manifold, self_edge) < list_position(manifold, other_edge);
    EXPECT_EQ(cusp0->stopper_cusp == cusp0, self_first);
    EXPECT_EQ(cusp0->stopping_displacement, cusp0->displacement + 0.25 * cusp0->reach);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// With no shrinking step allowed, a cusp that needs one to reach an edge to
// itself gives no handle, and nothing is left allocated.
TEST(CuspNeighborhoods, AReachOutOfStepsRefusesTheManifold)
{
    Triangulation *manifold = solved_fixture("whitehead.tri");
    ASSERT_NE(manifold, nullptr);
    int blocks = malloc_calls();
    EXPECT_EQ(initialize_cusp_neighborhoods_with_steps(manifold, 0), nullptr);
    EXPECT_EQ(malloc_calls(), blocks);
    free_triangulation(manifold);
}

// --- Full horoball lists at small cutoffs ----------------------------------------------

// The sum of phi(I) = |(O/I)^*| over the ideals I of norm n of the ring of
// integers of Q(sqrt(-d)), d = 3 or 4, from the factorization of n: a prime p
// dividing d ramifies, one with (-d / p) = 1 splits into two of norm p, and
// the others stay prime, of norm p^2.
long long ideal_phi_sum(long long n, int d)
{
    auto phi_of_power = [](long long norm, int k) -> long long {
        long long power = 1;
        for (int j = 0; j < k; j++)
            power *= norm;
        return k == 0 ? 1 : power - power / norm;
    };
    long long sum = 1;
    for (long long p = 2; n > 1; p++) {
        int k = 0;
        for (; n % p == 0; n /= p)
            k++;
        if (k == 0)
            continue;
        if (d % p == 0 || (d == 4 && p == 2)) {
            sum *= phi_of_power(p, k);
        } else if (p % d == 1) {
            long long split = 0;
            for (int a = 0; a <= k; a++)
                split += phi_of_power(p, a) * phi_of_power(p, k - a);
            sum *= split;
        } else {
            if (k % 2 != 0)
                return 0;
            sum *= phi_of_power(p * p, k / 2);
        }
    }
    return sum;
}

// The level n of a horoball of height top / n; 0 when there is none.
int level_of(double height, double top)
{
    double n = top / height;
    long long rounded = std::llround(n);
    return std::abs(n - static_cast<double>(rounded)) < 1e-6 ? static_cast<int>(rounded) : 0;
}

CuspNeighborhoods *neighborhoods_at_reach(const char *fixture, int cusp_index)
{
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_of_fixture(fixture);
    if (cusp_neighborhoods != nullptr)
        set_cusp_neighborhood_displacement(cusp_neighborhoods, cusp_index,
                                           get_cusp_neighborhood_reach(cusp_neighborhoods, cusp_index));
    return cusp_neighborhoods;
}

// Whether w is p / q for integers p, q of Q(sqrt(-3)) with N(q) = n. With
// omega = (-1 + sqrt(-3)) / 2, N(a + b omega) = (a - b/2)^2 + 3 b^2 / 4.
Boolean is_Eisenstein_fraction(Complex w, int n)
{
    const double root3 = std::sqrt(3.0);
    const int b_bound = static_cast<int>(2.0 * std::sqrt(n / 3.0)) + 1;
    const int a_bound = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
    for (int b = -b_bound; b <= b_bound; b++)
        for (int a = b / 2 - a_bound; a <= b / 2 + a_bound; a++) {
            if (a * a - a * b + b * b != n)
                continue;
            // q w in the basis 1, omega.
            Complex q = {a - 0.5 * b, 0.5 * root3 * b};
            Complex u = complex_mult(q, w);
            double omega_part = 2.0 * u.imag / root3;
            double one_part = u.real + 0.5 * omega_part;
            if (std::abs(one_part - std::round(one_part)) < 1e-6 &&
                std::abs(omega_part - std::round(omega_part)) < 1e-6)
                return TRUE;
        }
    return FALSE;
}

// A centre's class under the translations, to 1e-6 in lattice coordinates.
std::pair<long long, long long> lattice_class(Complex center, Complex meridian, Complex longitude)
{
    double det = meridian.real * longitude.imag - meridian.imag * longitude.real;
    double a = (longitude.imag * center.real - longitude.real * center.imag) / det;
    double b = (-meridian.imag * center.real + meridian.real * center.imag) / det;
    auto class_of = [](double t) { return std::llround((t - std::floor(t)) * 1e6) % 1000000; };
    return {class_of(a), class_of(b)};
}

// The figure-eight knot complement's group lies in PSL(2, O), O the integers
// of Q(sqrt(-3)), with one cusp: at its reach, seen with the cusp at
// infinity, its horoballs stand at the fractions p / q of O (turned by i in
// the picture, whose full-sized horoballs stand at the points of O turned),
// of height 1 / N(q). The translations span a sublattice of index 4, so
// there are 4 phi-sums of horoballs of height 1 / n for each n: the lists at
// 0.01 (as far as the lifts used to go) and 0.007 (beyond) hold exactly
// these, each centre such a fraction, no two of one class.
TEST(CuspNbhdFullList, TheFigureEightsHoroballsAreTheEisensteinFractions)
{
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_at_reach("F1.tri", 0);
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Complex meridian, longitude;
    get_cusp_neighborhood_translations(cusp_neighborhoods, 0, &meridian, &longitude);
    ASSERT_NEAR(complex_modulus(meridian), 1.0, tolerance);

    CuspNbhdHoroballList *wide = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, 0.01);
    CuspNbhdHoroballList *narrow = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, 0.007);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);

    struct Row {
        CuspNbhdHoroballList *list;
        int max_level;  // the largest n with 1 / n above the cutoff
        int count;
    };
    for (const Row &row : {Row{wide, 100, 9600}, Row{narrow, 142, 18936}}) {
        SCOPED_TRACE(row.max_level);
        long long expected = 0;
        for (int n = 1; n <= row.max_level; n++)
            expected += 4 * ideal_phi_sum(n, 3);
        ASSERT_EQ(expected, row.count);
        EXPECT_EQ(row.list->num_horoballs, row.count);

        std::vector<int> at_level(row.max_level + 1, 0);
        std::set<std::pair<int, std::pair<long long, long long>>> classes;
        int faults = 0;
        for (int k = 0; k < row.list->num_horoballs; k++) {
            const CuspNbhdHoroball &horoball = row.list->horoball[k];
            int n = level_of(2.0 * horoball.radius, 1.0);
            if (n < 1 || n > row.max_level || horoball.cusp_index != 0 ||
                !is_Eisenstein_fraction({horoball.center.imag, -horoball.center.real}, n) ||
                !classes.insert({n, lattice_class(horoball.center, meridian, longitude)}).second) {
                faults++;
                continue;
            }
            at_level[n]++;
            if (k > 0) {
                EXPECT_LE(row.list->horoball[k - 1].radius, horoball.radius);
            }
        }
        EXPECT_EQ(faults, 0);
        for (int n = 1; n <= row.max_level; n++)
            EXPECT_EQ(at_level[n], 4 * ideal_phi_sum(n, 3)) << n;
    }
    free_cusp_neighborhood_horoball_list(wide);
    free_cusp_neighborhood_horoball_list(narrow);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// The Whitehead link complement's group lies in PSL(2, Z[i]): seen from cusp
// 0 at its reach, a horoball of cusp 0 at a Gaussian fraction p / q has
// height 1 / N(q), one of cusp 1 height h / N(q) for the height h of cusp
// 1's largest. Every fraction carries a horoball of one cusp or the other,
// and the translations span a sublattice of index 4: at each n, 4 phi-sums
// of horoballs of either cusp. An isometry exchanges the cusps, so the view
// from cusp 1 at its reach is the same with the cusps exchanged.
TEST(CuspNbhdFullList, TheWhiteheadLinksHoroballsAreTheGaussianFractions)
{
    std::vector<std::pair<double, int>> seen[2];
    for (int cusp_index = 0; cusp_index < 2; cusp_index++) {
        SCOPED_TRACE(cusp_index);
        CuspNeighborhoods *cusp_neighborhoods = neighborhoods_at_reach("whitehead.tri", cusp_index);
        ASSERT_NE(cusp_neighborhoods, nullptr);
        CuspNbhdHoroballList *list = get_cusp_neighborhood_horoballs(cusp_neighborhoods, cusp_index, TRUE, 0.01);
        ASSERT_NE(list, nullptr);

        double top[2] = {0.0, 0.0};
        for (int k = 0; k < list->num_horoballs; k++) {
            int c = list->horoball[k].cusp_index == cusp_index ? 0 : 1;
            top[c] = std::max(top[c], 2.0 * list->horoball[k].radius);
            seen[cusp_index].push_back({std::round(list->horoball[k].radius * 1e9) / 1e9, c});
        }
        EXPECT_NEAR(top[0], 1.0, tolerance);
        ASSERT_GT(top[1], 0.5);
        ASSERT_LT(top[1], 1.0);

        // Levels as far as both cusps' horoballs are complete: h / n >= 0.01.
        const int max_level = static_cast<int>(top[1] / 0.01);
        std::map<int, int> at_level;
        int faults = 0;
        for (int k = 0; k < list->num_horoballs; k++) {
            int c = list->horoball[k].cusp_index == cusp_index ? 0 : 1;
            int n = level_of(2.0 * list->horoball[k].radius, top[c]);
            if (n == 0)
                faults++;
            else if (n <= max_level)
                at_level[n]++;
        }
        EXPECT_EQ(faults, 0);
        for (int n = 1; n <= max_level; n++)
            EXPECT_EQ(at_level[n], 4 * ideal_phi_sum(n, 4)) << n;
        EXPECT_EQ(list->num_horoballs, 8096);
        free_cusp_neighborhood_horoball_list(list);
        free_cusp_neighborhoods(cusp_neighborhoods);
    }
    std::sort(seen[0].begin(), seen[0].end());
    std::sort(seen[1].begin(), seen[1].end());
    EXPECT_EQ(seen[0], seen[1]);
}

// The culling as its rule reads: each horoball against the kept ones from
// the last backwards, down to the first of radius below its own less 0.001.
int cull_by_the_rule(Complex meridian, Complex longitude, std::vector<CuspNbhdHoroball> &horoball)
{
    int num_kept = 0;
    for (size_t i = 0; i < horoball.size(); i++) {
        const CuspNbhdHoroball candidate = horoball[i];
        double cutoff_radius = candidate.radius - 0.001;
        Boolean is_duplicate = FALSE;
        for (int j = num_kept - 1; j >= 0 && horoball[j].radius >= cutoff_radius; j--) {
            Complex delta = complex_minus(candidate.center, horoball[j].center);
            delta = complex_minus(delta, complex_real_mult(std::floor(delta.imag / meridian.imag + 0.5), meridian));
            delta = complex_minus(delta, complex_real_mult(std::floor(delta.real / longitude.real + 0.5), longitude));
            if (complex_modulus(delta) < cutoff_radius) {
                is_duplicate = TRUE;
                break;
            }
        }
        if (!is_duplicate)
            horoball[num_kept++] = candidate;
    }
    return num_kept;
}

// The culling keeps and drops what its rule does, in the same order, on the
// figure-eight's horoballs above 0.02 together with copies of them moved by
// translations and then by distances about the culling's margin, radii a
// little changed, and with small horoballs near one another: in the basis of
// the translations the picture has, in a skewed basis of the same lattice,
// and on the list in descending order, which the entry never gives.
TEST(CuspNbhdFullList, TheCullingKeepsWhatItsRuleKeeps)
{
    CuspNeighborhoods *cusp_neighborhoods = neighborhoods_at_reach("F1.tri", 0);
    ASSERT_NE(cusp_neighborhoods, nullptr);
    Complex meridian, longitude;
    get_cusp_neighborhood_translations(cusp_neighborhoods, 0, &meridian, &longitude);
    CuspNbhdHoroballList *list = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, 0.02);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->num_horoballs, 2520);

    std::vector<CuspNbhdHoroball> horoballs;
    unsigned state = 12345;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(range));
    };
    const double distance_factor[] = {0.5, 0.999, 1.001, 2.0};
    const double radius_change[] = {-0.0015, -0.0005, 0.0, 0.0005};
    for (int k = 0; k < list->num_horoballs; k++) {
        CuspNbhdHoroball horoball = list->horoball[k];
        horoballs.push_back(horoball);
        Complex shift =
            complex_plus(complex_real_mult(next(5) - 2, meridian), complex_real_mult(next(5) - 2, longitude));
        double angle = 0.1 * next(63);
        double distance = distance_factor[next(4)] * (horoball.radius - 0.001);
        horoball.center = complex_plus(complex_plus(horoball.center, shift),
                                       {distance * std::cos(angle), distance * std::sin(angle)});
        horoball.radius += radius_change[next(4)];
        horoballs.push_back(horoball);
    }
    for (int k = 0; k < 400; k++) {
        CuspNbhdHoroball small = {{0.01 * next(100), 0.01 * next(100)}, 0.0005 + 0.00001 * next(150), 0};
        horoballs.push_back(small);
    }
    qsort(horoballs.data(), horoballs.size(), sizeof(CuspNbhdHoroball), compare_horoballs);

    // The largest 800 only: against a list in descending order every kept
    // horoball is in the window.
    std::vector<CuspNbhdHoroball> descending(horoballs.rbegin(), horoballs.rbegin() + 800);

    struct CullCase {
        const char *name;
        Complex meridian;
        const std::vector<CuspNbhdHoroball> *horoballs;
    };
    const CullCase cases[] = {
        {"the picture's basis", meridian, &horoballs},
        {"a skewed basis", complex_plus(meridian, complex_real_mult(3.0, longitude)), &horoballs},
        {"descending radii", meridian, &descending},
    };
    for (const CullCase &c : cases) {
        SCOPED_TRACE(c.name);
        Cusp cusp;
        initialize_cusp(&cusp);
        cusp.translation[M] = c.meridian;
        cusp.translation[L] = longitude;
        cusp.displacement_exp = 1.0;

        std::vector<CuspNbhdHoroball> expected = *c.horoballs;
        expected.resize(cull_by_the_rule(c.meridian, longitude, expected));
        std::vector<CuspNbhdHoroball> culled = *c.horoballs;
        CuspNbhdHoroballList culled_list = {static_cast<int>(culled.size()), culled.data()};
        cull_duplicate_horoballs(&cusp, &culled_list);
        ASSERT_EQ(culled_list.num_horoballs, static_cast<int>(expected.size()));
        // A tenth dropped at least, half kept.
        EXPECT_LT(expected.size(), c.horoballs->size() - c.horoballs->size() / 10);
        EXPECT_GT(expected.size(), c.horoballs->size() / 2);
        for (size_t k = 0; k < expected.size(); k++)
            ASSERT_EQ(std::memcmp(&culled[k], &expected[k], sizeof(CuspNbhdHoroball)), 0) << k;
    }
    free_cusp_neighborhood_horoball_list(list);
    free_cusp_neighborhoods(cusp_neighborhoods);
}

// A cutoff whose list does not fit in memory ends the process as memory
// exhaustion does everywhere: here memory is limited to what the process
// uses and 64 megabytes more, which a cutoff of 1e-4 soon needs. (The
// sanitizer's allocator does not work within such a limit.)
TEST(CuspNbhdFullList, AListBeyondMemoryEndsAsOutOfMemory)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's allocator needs more address space than the limit leaves";
#else
    ChildResult child = run_in_child([] {
        CuspNeighborhoods *cusp_neighborhoods = neighborhoods_at_reach("F1.tri", 0);
        long pages = 0;
        FILE *statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1)
            std::exit(3);
        std::fclose(statm);
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGE_SIZE)) +
                                          (64u << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            std::exit(3);
        get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, 1e-4);
    });
    EXPECT_EQ(child.exit_status, 2);
    EXPECT_EQ(child.err, "out of memory\n");
    EXPECT_EQ(child.out, "");
#endif
}

}  // namespace
