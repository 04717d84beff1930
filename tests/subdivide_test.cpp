// Subdivision: 32 tetrahedra per old one, in blocks in the old list order,
// with the old cusps and their peripheral curves at the outer corners and a
// finite vertex everywhere else. The subdivided triangulation is the same
// space, so its first homology is the old one's; without its finite vertices
// it is the same manifold again.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kernel.h"
#include "cusps.h"
#include "finite_vertices.h"
#include "hyperbolic_structure.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "simplify_triangulation.h"
#include "subdivide.h"
#include "triangulations.h"
#include "volume.h"
#include "cusp_fixtures.h"
#include "dedup_forms.h"
#include "filling_support.h"
#include "lists.h"
#include "shape_pipeline.h"
#include "test_support.h"
#include "validator.h"
#include "tolerances.h"

namespace {

struct SubdivisionCase {
    const char *fixture;
    int old_tetrahedra;
    int old_cusps;
    int finite_vertices;  // made by the subdivision
};

// The finite vertices, counted on paper: one at the centre of each old
// tetrahedron, one at the centre of each old face and two on each old edge,
// one near each end, all counted after gluing (T + F + 2E).
const SubdivisionCase subdivision_cases[] = {
    {"F1.tri", 2, 1, 10},
    {"F1L.tri", 2, 1, 10},
    {"folded_tetrahedron.tri", 1, 2, 9},
    {"GIES", 1, 1, 5},
    {"OCT2", 4, 2, 20},
};

class Subdivision : public ::testing::TestWithParam<SubdivisionCase> {};

TEST_P(Subdivision, CountsBlocksCuspsAndHomology)
{
    const SubdivisionCase &c = GetParam();
    const int blocks_before = malloc_calls();
    Triangulation *old_triangulation = fixture_by_name(c.fixture);
    ASSERT_NE(old_triangulation, nullptr);
    ASSERT_EQ(old_triangulation->num_tetrahedra, c.old_tetrahedra);
    ASSERT_EQ(count_the_cusps(old_triangulation), c.old_cusps);
    const std::string homology = first_homology(old_triangulation);

    Triangulation *new_triangulation = subdivide(old_triangulation, "subdivided", TRUE);
    ASSERT_NE(new_triangulation, nullptr);
    EXPECT_STREQ(new_triangulation->name, "subdivided");
    EXPECT_EQ(new_triangulation->num_tetrahedra, 32 * c.old_tetrahedra);
    EXPECT_EQ(count_the_tetrahedra(new_triangulation), 32 * c.old_tetrahedra);
    EXPECT_EQ(invariant_faults(new_triangulation, take_baseline(new_triangulation)), "");
    EXPECT_EQ(first_homology(new_triangulation), homology);

    // The old cusps first, in their order, with their indices, topologies
    // and cusp counts; then the finite vertices, -1, -2, ... in order, each
    // with a sphere for its link.
    std::vector<Cusp *> old_cusps = list_vector(all_cusps(old_triangulation));
    std::vector<Cusp *> new_cusps = list_vector(all_cusps(new_triangulation));
    ASSERT_EQ(static_cast<int>(new_cusps.size()), c.old_cusps + c.finite_vertices);
    EXPECT_EQ(count_finite_vertices(new_triangulation), c.finite_vertices);
    compute_cusp_Euler_characteristics(old_triangulation);
    compute_cusp_Euler_characteristics(new_triangulation);
    for (int k = 0; k < c.old_cusps; k++) {
        EXPECT_FALSE(new_cusps[k]->is_finite);
        EXPECT_EQ(new_cusps[k]->index, old_cusps[k]->index);
        EXPECT_EQ(new_cusps[k]->topology, old_cusps[k]->topology);
        EXPECT_EQ(new_cusps[k]->euler_characteristic, old_cusps[k]->euler_characteristic);
        EXPECT_EQ(old_cusps[k]->matching_cusp, new_cusps[k]);
    }
    for (int k = c.old_cusps; k < static_cast<int>(new_cusps.size()); k++) {
        EXPECT_TRUE(new_cusps[k]->is_finite);
        EXPECT_EQ(new_cusps[k]->index, c.old_cusps - 1 - k);
        EXPECT_EQ(new_cusps[k]->euler_characteristic, 2);
    }
    EXPECT_EQ(new_triangulation->num_cusps, old_triangulation->num_cusps);
    EXPECT_EQ(new_triangulation->num_or_cusps, old_triangulation->num_or_cusps);
    EXPECT_EQ(new_triangulation->num_nonor_cusps, old_triangulation->num_nonor_cusps);

    for (EdgeClass *edge : all_edge_classes(new_triangulation))
        EXPECT_FALSE(edge->is_singular);

    // Block k of 32 belongs to old tetrahedron k: its first four tetrahedra
    // each keep one old vertex, t keeping vertex t (the orientation may have
    // renamed it), and no other tetrahedron keeps one; their faces on the
    // old faces meet the block of the old neighbour there.
    number_the_tetrahedra(old_triangulation);
    number_the_tetrahedra(new_triangulation);
    std::vector<Tetrahedron *> new_tets = list_vector(all_tetrahedra(new_triangulation));
    int k = 0;
    for (Tetrahedron *old_tet : all_tetrahedra(old_triangulation)) {
        for (int t = 0; t < 32; t++) {
            std::vector<int> real_vertices;
            for (int v = 0; v < 4; v++)
                if (!new_tets[32 * k + t]->cusp[v]->is_finite)
                    real_vertices.push_back(v);
            if (t >= 4) {
                EXPECT_TRUE(real_vertices.empty()) << "block " << k << " tetrahedron " << t;
                continue;
            }
            ASSERT_EQ(real_vertices.size(), 1u) << "block " << k << " tetrahedron " << t;
            Tetrahedron *corner = new_tets[32 * k + t];
            int v = real_vertices[0];
            EXPECT_EQ(corner->cusp[v], old_tet->cusp[t]->matching_cusp);
            std::multiset<int> blocks_met, old_neighbors;
            for (int f = 0; f < 4; f++)
                if (f != v) {
                    EXPECT_LT(corner->neighbor[f]->index % 32, 4);
                    blocks_met.insert(corner->neighbor[f]->index / 32);
                }
            for (int j = 0; j < 4; j++)
                if (j != t)
                    old_neighbors.insert(old_tet->neighbor[j]->index);
            EXPECT_EQ(blocks_met, old_neighbors);
        }
        k++;
    }

    free_triangulation(new_triangulation);
    free_triangulation(old_triangulation);
    EXPECT_EQ(malloc_calls(), blocks_before);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Subdivision, ::testing::ValuesIn(subdivision_cases),
                         [](const testing::TestParamInfo<SubdivisionCase> &instance) { return parameter_name(instance.param.fixture); });

// The curves of each cusp, seen in its vertex triangles, are those of the old
// triangulation; no other corner carries any. Orienting the new triangulation
// reverses the outer corners of exactly the old tetrahedra that orienting the
// old one reverses, so the counts are compared with an oriented copy of the
// old triangulation: all on the right-handed sheet, also where the old
// triangulation had them on the left-handed one.
struct OuterCornerCase {
    const char *fixture;
    Boolean orient_first;
    int reversed_tetrahedron;  // reversed after the curves are traced, or -1
};

const OuterCornerCase outer_corner_cases[] = {
    {"F1.tri", TRUE, -1},
    {"F1.tri", FALSE, 0},
    {"OCT2", FALSE, 0},
    {"OCT2", FALSE, 2},
};

TEST(Subdivision, KeepsThePeripheralCurvesAtTheOuterCorners)
{
    for (const OuterCornerCase &c : outer_corner_cases) {
        SCOPED_TRACE(std::string(c.fixture) + " reversed " + std::to_string(c.reversed_tetrahedron));
        Triangulation *old_triangulation = fixture_by_name(c.fixture);
        peripheral_curves(old_triangulation);
        if (c.orient_first)
            orient(old_triangulation);
        if (c.reversed_tetrahedron >= 0)
            reverse_orientation(tet_at(old_triangulation, c.reversed_tetrahedron));
        Triangulation *oriented_copy = nullptr;
        copy_triangulation(old_triangulation, &oriented_copy);
        orient(oriented_copy);
        ASSERT_EQ(oriented_copy->orientability, oriented);
        Triangulation *new_triangulation = subdivide(old_triangulation, "subdivided", TRUE);
        EXPECT_EQ(new_triangulation->orientability, oriented);
        EXPECT_EQ(left_handed_counts(new_triangulation), 0);

        // The first four tetrahedra of each block are its outer corners; a
        // reversed one has its old vertex 2 or 3 under the other number, as
        // the reversed old tetrahedron of the copy has.
        std::vector<Tetrahedron *> new_tets = list_vector(all_tetrahedra(new_triangulation));
        int k = 0, carried = 0;
        for (Tetrahedron *old_tet : all_tetrahedra(oriented_copy)) {
            for (int t = 0; t < 32; t++) {
                Tetrahedron *new_tet = new_tets[32 * k + t];
                int corner = -1;
                for (int v = 0; v < 4; v++)
                    if (!new_tet->cusp[v]->is_finite)
                        corner = v;
                EXPECT_EQ(corner == -1, t >= 4) << "block " << k << " tetrahedron " << t;
                if (corner != -1) {
                    EXPECT_EQ(new_tet->cusp[corner]->index, old_tet->cusp[corner]->index);
                }
                for (int cv = M; cv <= L; cv++)
                    for (int h = 0; h < 2; h++)
                        for (int v = 0; v < 4; v++)
                            for (int f = 0; f < 4; f++) {
                                int count = new_tet->curve[cv][h][v][f];
                                int expected = v == corner ? old_tet->curve[cv][h][v][f] : 0;
                                EXPECT_EQ(count, expected) << "block " << k << " tetrahedron " << t;
                                carried += count != 0;
                            }
            }
            k++;
        }
        EXPECT_GT(carried, 0);
        free_triangulation(new_triangulation);
        free_triangulation(oriented_copy);
        free_triangulation(old_triangulation);
    }
}

// The singular locus is dropped; each copied cusp has a cone-point array of
// its own, with the old values.
TEST(Subdivision, DropsTheSingularLocusAndCopiesTheConePoints)
{
    Triangulation *old_triangulation = read_fixture("F1L.tri");
    Cusp *old_cusp = old_triangulation->cusp_list_begin.next;
    ASSERT_GT(old_cusp->num_cone_points, 0);
    ASSERT_NE(old_cusp->cone_points, nullptr);
    Triangulation *new_triangulation = subdivide(old_triangulation, "subdivided", TRUE);
    Cusp *new_cusp = new_triangulation->cusp_list_begin.next;
    for (EdgeClass *edge : all_edge_classes(new_triangulation))
        EXPECT_FALSE(edge->is_singular);
    EXPECT_EQ(new_triangulation->num_singular_arcs, 0);
    ASSERT_EQ(new_cusp->num_cone_points, old_cusp->num_cone_points);
    EXPECT_NE(new_cusp->cone_points, old_cusp->cone_points);
    std::vector<int> old_values(old_cusp->cone_points, old_cusp->cone_points + old_cusp->num_cone_points);
    // The copy's array outlives the old one's.
    free_triangulation(old_triangulation);
    EXPECT_EQ(std::vector<int>(new_cusp->cone_points, new_cusp->cone_points + new_cusp->num_cone_points),
              old_values);
    free_triangulation(new_triangulation);
}

// What belongs to the old triangulation alone stays there: its fundamental
// domains, equation rows, stopper cusps and base tetrahedra.
TEST(Subdivision, TheCopiedCuspsNameNothingOfTheOldTriangulation)
{
    Triangulation *old_triangulation = read_fixture("F1.tri");
    Cusp *old_cusp = cusp_at(old_triangulation, 0);
    old_cusp->stopper_cusp = old_cusp;
    old_cusp->basepoint_tet = old_triangulation->tet_list_begin.next;
    Complex row[3] = {};
    old_cusp->complex_cusp_equation = row;
    Triangulation *new_triangulation = subdivide(old_triangulation, "subdivided", TRUE);
    Cusp *new_cusp = cusp_at(new_triangulation, 0);
    EXPECT_EQ(new_cusp->stopper_cusp, nullptr);
    EXPECT_EQ(new_cusp->basepoint_tet, nullptr);
    EXPECT_EQ(new_cusp->complex_cusp_equation, nullptr);
    EXPECT_EQ(new_cusp->fundamental_domain, nullptr);
    old_cusp->complex_cusp_equation = nullptr;
    free_triangulation(new_triangulation);
    free_triangulation(old_triangulation);
}

// Unlike copy_triangulation, which shares the arrays in dedup's forms,
// subdivide gives every copied cusp a cone-point array of its own in every
// program's forms; each new cusp also keeps the old cusp's former
// matching_cusp, which subdivide then points at the new one.
TEST(Subdivision, CopiedCuspsOwnTheirConePointsInDedupsFormsToo)
{
    Triangulation *old_triangulation = read_fixture("F1L.tri");
    Cusp *old_cusp = cusp_at(old_triangulation, 0);
    ASSERT_GT(old_cusp->num_cone_points, 0);
    Cusp former_match;
    old_cusp->matching_cusp = &former_match;
    Triangulation *new_triangulation = nullptr;
    {
        FormsScope dedup(&dedup_forms);
        new_triangulation = subdivide(old_triangulation, "subdivided", TRUE);
    }
    Cusp *new_cusp = cusp_at(new_triangulation, 0);
    EXPECT_EQ(old_cusp->matching_cusp, new_cusp);
    EXPECT_EQ(new_cusp->matching_cusp, &former_match);
    ASSERT_EQ(new_cusp->num_cone_points, old_cusp->num_cone_points);
    EXPECT_NE(new_cusp->cone_points, old_cusp->cone_points);
    EXPECT_EQ(std::vector<int>(new_cusp->cone_points, new_cusp->cone_points + new_cusp->num_cone_points),
              std::vector<int>(old_cusp->cone_points, old_cusp->cone_points + old_cusp->num_cone_points));
    free_triangulation(new_triangulation);
    free_triangulation(old_triangulation);
}

// A triangulation read without a name (the reader gives none) subdivides,
// as the filling of cusps asks, into one without a name.
TEST(Subdivision, NoNameGivesNoName)
{
    Triangulation *old_triangulation = read_fixture("F1.tri");
    ASSERT_EQ(old_triangulation->name, nullptr);
    Triangulation *new_triangulation = subdivide(old_triangulation, old_triangulation->name, TRUE);
    EXPECT_EQ(new_triangulation->name, nullptr);
    free_triangulation(new_triangulation);
    free_triangulation(old_triangulation);
}

// Without its finite vertices the subdivision is a triangulation of the old
// manifold again: the same cusps with the same curves, the same homology and,
// once solved, the same volume.
struct RemovalCase {
    const char *fixture;
    const char *homology;
    double volume;  // known independently; compared within 1e-10
};

const RemovalCase removal_cases[] = {
    {"F1.tri", "Z", 2.0298832128193073},
    {"OCT2", "Z^2", 3.6638623767088761},
};

class SubdivisionWithoutFiniteVertices : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(SubdivisionWithoutFiniteVertices, IsTheManifoldAgain)
{
    const RemovalCase &c = GetParam();
    Triangulation *old_triangulation = fixture_by_name(c.fixture);
    peripheral_curves(old_triangulation);
    orient(old_triangulation);
    intersection_numbers_of_curves(old_triangulation);
    ASSERT_EQ(first_homology(old_triangulation), c.homology);
    Triangulation *new_triangulation = subdivide(old_triangulation, "subdivided", TRUE);
    remove_finite_vertices(new_triangulation);
    EXPECT_EQ(invariant_faults(new_triangulation, take_baseline(new_triangulation)), "");
    EXPECT_EQ(count_finite_vertices(new_triangulation), 0);
    EXPECT_EQ(first_homology(new_triangulation), c.homology);
    std::vector<Cusp *> old_cusps = list_vector(all_cusps(old_triangulation));
    std::vector<Cusp *> new_cusps = list_vector(all_cusps(new_triangulation));
    ASSERT_EQ(new_cusps.size(), old_cusps.size());
    intersection_numbers_of_curves(new_triangulation);
    for (size_t k = 0; k < new_cusps.size(); k++) {
        EXPECT_EQ(new_cusps[k]->index, old_cusps[k]->index);
        EXPECT_EQ(new_cusps[k]->topology, torus_cusp);
        EXPECT_EQ(new_cusps[k]->intersection_number[L][M], old_cusps[k]->intersection_number[L][M]);
    }

    ASSERT_EQ(resolve_after_retriangulation(new_triangulation), solution_geometric);
    EXPECT_NEAR(volume(new_triangulation, nullptr), c.volume, resolved_value_tolerance);
    free_triangulation(new_triangulation);
    free_triangulation(old_triangulation);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SubdivisionWithoutFiniteVertices, ::testing::ValuesIn(removal_cases),
                         [](const testing::TestParamInfo<RemovalCase> &instance) {
                             return parameter_name(instance.param.fixture);
                         });

// remove_extras FALSE leaves each old tetrahedron its record, pointing into
// the new triangulation, so a second subdivision of the same triangulation
// finds one already there. A finite vertex would be copied as a real cusp.
TEST(Subdivision, FatalErrors)
{
    expect_fatal_errors({
        {"second subdivision with the records left",
         [] {
             Triangulation *old_triangulation = read_fixture("F1.tri");
             subdivide(old_triangulation, "first", FALSE);
             for (Tetrahedron *tet : all_tetrahedra(old_triangulation))
                 if (tet->extra == nullptr)
                     return;
             subdivide(old_triangulation, "second", TRUE);
         },
         "attach_extra", "filling"},
        {"a finite vertex",
         [] {
             Triangulation *old_triangulation = read_fixture("F1.tri");
             one_to_four(old_triangulation->tet_list_begin.next, &old_triangulation->num_tetrahedra, -1);
             subdivide(old_triangulation, "subdivided", TRUE);
         },
         "subdivide", "subdivide"},
    });
}

}  // namespace
