// Closing of cusps on subdivided triangulations. The closed-up manifold is
// checked by its first homology, which surgery theory gives: filling along a
// curve g of a cusp whose longitude lambda is null-homologous kills g, so the
// new torsion has order |g . lambda|. The figure-eight knot complement's
// shortest basis is its meridian M and longitude L: filling along m M + l L
// gives H1 = Z/|m|. In OCT2's shortest bases the null-homologous curve of
// each cusp is L - 2M (filling along L leaves Z/2, along 2M - L nothing):
// filling one cusp gives H1 = Z + Z/|m + 2l|.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kernel.h"
#include "close_cusps.h"
#include "cusps.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "subdivide.h"
#include "triangulations.h"
#include "cusp_fixtures.h"
#include "filling_support.h"
#include "lists.h"
#include "move_helpers.h"
#include "shape_pipeline.h"
#include "test_support.h"
#include "validator.h"

namespace {

// A fixture by name, with its curves in the shortest bases (so M is the
// meridian) and its cusp counts from the curves' topologies.
Triangulation *prepared_fixture(const std::string &name)
{
    Triangulation *manifold = as_imported(fixture_by_name(name));
    count_cusps(manifold);
    return manifold;
}

// The subdivision of the fixture with the cusp at list position `position`
// filled by (m, l) and chosen, then closed.
struct Closing {
    Triangulation *old_triangulation;
    Triangulation *closed;
};

Closing close_one_cusp(const std::string &fixture, int position, double m, double l)
{
    Closing closing;
    closing.old_triangulation = prepared_fixture(fixture);
    Cusp *cusp = cusp_at(closing.old_triangulation, position);
    set_filling(cusp, m, l);
    closing.closed = subdivide(closing.old_triangulation, "closed", TRUE);
    Boolean fill_cusp[2] = {FALSE, FALSE};
    fill_cusp[cusp->index] = TRUE;
    close_cusps(closing.closed, fill_cusp);
    return closing;
}

void free_closing(Closing closing)
{
    free_triangulation(closing.closed);
    free_triangulation(closing.old_triangulation);
}

struct ClosingCase {
    const char *fixture;
    int position;  // of the cusp filled, in the cusp list
    double m, l;
    const char *homology;
};

const ClosingCase closing_cases[] = {
    {"F1.tri", 0, 1, 0, "0"},
    {"F1.tri", 0, 0, 1, "Z"},
    {"F1.tri", 0, 5, 1, "Z/5"},
    {"F1.tri", 0, 5, -1, "Z/5"},
    {"F1.tri", 0, 6, 1, "Z/6"},
    {"F1.tri", 0, 1, 2, "0"},
    {"F1.tri", 0, -3, 2, "Z/3"},
    {"F1.tri", 0, 7, 3, "Z/7"},
    {"OCT2", 0, 1, 0, "Z"},
    {"OCT2", 0, 0, 1, "Z + Z/2"},
    {"OCT2", 0, 2, -1, "Z^2"},
    {"OCT2", 0, 5, 1, "Z + Z/7"},
    {"OCT2", 1, 5, -1, "Z + Z/3"},
    {"OCT2", 1, 7, 2, "Z + Z/11"},
    {"OCT2", 1, -2, 1, "Z^2"},
};

class CloseCusps : public ::testing::TestWithParam<ClosingCase> {};

// The chosen cusp is gone and its count lowered; the other cusps stay, the
// rest of the vertices are finite and the result is a valid, oriented
// triangulation of the filled manifold.
TEST_P(CloseCusps, ClosesTheChosenCuspAlongItsFillingCurve)
{
    const ClosingCase &c = GetParam();
    const int blocks_before = malloc_calls();
    Closing closing = close_one_cusp(c.fixture, c.position, c.m, c.l);
    Triangulation *old_triangulation = closing.old_triangulation;
    Triangulation *closed = closing.closed;

    EXPECT_EQ(invariant_faults(closed, take_baseline(closed)), "");
    EXPECT_EQ(closed->num_tetrahedra, count_the_tetrahedra(closed));
    EXPECT_EQ(first_homology(closed), c.homology);
    EXPECT_EQ(closed->orientability, oriented);
    EXPECT_EQ(closed->num_cusps, old_triangulation->num_cusps - 1);
    EXPECT_EQ(closed->num_or_cusps, old_triangulation->num_or_cusps - 1);
    EXPECT_EQ(closed->num_nonor_cusps, old_triangulation->num_nonor_cusps);
    EXPECT_EQ(count_the_cusps(closed) - count_finite_vertices(closed), closed->num_cusps);
    // The real cusps are numbered anew from 0, the finite vertices -1, -2, ...
    int next_real = 0, next_finite = -1;
    for (Cusp *cusp : all_cusps(closed))
        EXPECT_EQ(cusp->index, cusp->is_finite ? next_finite-- : next_real++);
    if (closed->num_cusps == 1) {
        Cusp *open_cusp = cusp_at(old_triangulation, 1 - c.position);
        EXPECT_EQ(cusp_at(closed, 0)->is_complete, open_cusp->is_complete);
    }

    free_closing(closing);
    EXPECT_EQ(malloc_calls(), blocks_before);
}

INSTANTIATE_TEST_SUITE_P(Fillings, CloseCusps, ::testing::ValuesIn(closing_cases),
                         [](const testing::TestParamInfo<ClosingCase> &instance) {
                             const ClosingCase &c = instance.param;
                             return parameter_name(c.fixture) + "_" + std::to_string(c.position) + "_" +
                                    parameter_name(std::to_string(static_cast<int>(c.m)).c_str()) + "_" +
                                    parameter_name(std::to_string(static_cast<int>(c.l)).c_str());
                         });

// A Klein-bottle cusp lowers the count of nonorientable cusps; the result is
// not orientable.
TEST(CloseCusps, AKleinBottleCuspLowersTheNonorientableCount)
{
    Closing closing = close_one_cusp("GIES", 0, 1, 0);
    ASSERT_EQ(closing.old_triangulation->num_nonor_cusps, 1);
    EXPECT_EQ(invariant_faults(closing.closed, take_baseline(closing.closed)), "");
    EXPECT_EQ(closing.closed->num_cusps, 0);
    EXPECT_EQ(closing.closed->num_or_cusps, 0);
    EXPECT_EQ(closing.closed->num_nonor_cusps, 0);
    EXPECT_EQ(count_finite_vertices(closing.closed), count_the_cusps(closing.closed));
    EXPECT_EQ(closing.closed->orientability, nonorientable);
    free_closing(closing);
}

// With no cusp chosen nothing is closed: the gluings stay, the edge classes
// and the finite vertices are made anew. Only an entry of exactly TRUE
// chooses a cusp: one of 2 does not.
TEST(CloseCusps, NoChosenCuspOnlyRebuildsClassesAndVertices)
{
    for (Boolean entry : {FALSE, static_cast<Boolean>(2)}) {
        SCOPED_TRACE(static_cast<int>(entry));
        Triangulation *old_triangulation = prepared_fixture("F1.tri");
        set_filling(cusp_at(old_triangulation, 0), 5, 1);
        Triangulation *manifold = subdivide(old_triangulation, "subdivided", TRUE);
        const std::string gluings = gluing_fingerprint(manifold);
        const std::string classes = edge_list_summary(manifold);
        const int num_cusps = count_the_cusps(manifold);
        const Boolean fill_cusp[1] = {entry};
        close_cusps(manifold, fill_cusp);
        EXPECT_EQ(gluing_fingerprint(manifold), gluings);
        EXPECT_EQ(edge_list_summary(manifold), classes);
        EXPECT_EQ(manifold->num_tetrahedra, 64);
        EXPECT_EQ(count_the_cusps(manifold), num_cusps);
        EXPECT_EQ(manifold->num_cusps, 1);
        EXPECT_EQ(cusp_at(manifold, 0)->index, 0);
        EXPECT_EQ(invariant_faults(manifold, take_baseline(manifold)), "");
        free_triangulation(manifold);
        free_triangulation(old_triangulation);
    }
}

// The coefficients count truncated toward zero.
TEST(CloseCusps, CoefficientsAreTruncatedTowardZero)
{
    Closing truncated = close_one_cusp("F1.tri", 0, 2.9, -1.2);
    Closing integral = close_one_cusp("F1.tri", 0, 2, -1);
    EXPECT_EQ(gluing_fingerprint(truncated.closed), gluing_fingerprint(integral.closed));
    EXPECT_EQ(first_homology(truncated.closed), "Z/2");
    free_closing(truncated);
    free_closing(integral);
}

// Neither the subdivision nor the closing draws from rand.
TEST(CloseCusps, DrawsNothing)
{
    Triangulation *old_triangulation = prepared_fixture("OCT2");
    set_filling(cusp_at(old_triangulation, 1), 5, 1);
    Triangulation *manifold = nullptr;
    EXPECT_EQ(count_rand_draws([&] {
                  manifold = subdivide(old_triangulation, "subdivided", TRUE);
                  const Boolean fill_cusp[2] = {FALSE, TRUE};
                  close_cusps(manifold, fill_cusp);
              }),
              0);
    free_triangulation(manifold);
    free_triangulation(old_triangulation);
}

// The released cusp takes its cone-point array along (the subdivision gave
// the cusp of a triangulation with a singular locus its own copy).
TEST(CloseCusps, TheReleasedCuspTakesItsConePointsAlong)
{
    const int blocks_before = malloc_calls();
    Triangulation *old_triangulation = read_fixture("F1L.tri");
    peripheral_curves(old_triangulation);
    set_filling(cusp_at(old_triangulation, 0), 1, 0);
    Triangulation *manifold = subdivide(old_triangulation, "subdivided", TRUE);
    ASSERT_NE(cusp_at(manifold, 0)->cone_points, nullptr);
    const Boolean fill_cusp[1] = {TRUE};
    close_cusps(manifold, fill_cusp);
    EXPECT_EQ(count_finite_vertices(manifold), count_the_cusps(manifold));
    free_triangulation(manifold);
    free_triangulation(old_triangulation);
    EXPECT_EQ(malloc_calls(), blocks_before);
}

TEST(CloseCusps, FatalErrors)
{
    auto closing_with_topology = [](CuspTopology topology) {
        return [topology] {
            Triangulation *old_triangulation = prepared_fixture("F1.tri");
            set_filling(cusp_at(old_triangulation, 0), 1, 0);
            Triangulation *manifold = subdivide(old_triangulation, "subdivided", TRUE);
            cusp_at(manifold, 0)->topology = topology;
            const Boolean fill_cusp[1] = {TRUE};
            close_cusps(manifold, fill_cusp);
        };
    };
    expect_fatal_errors({
        // No standard form, and the count lowered would be the wrong one.
        {"a chosen cusp of unknown topology", closing_with_topology(cusp_topology_unknown), "close_cusps",
         "close_cusps"},
        {"a chosen orbifold cusp", closing_with_topology(orbifold_cusp_2), "close_cusps", "close_cusps"},
        // (3, 0) crosses the edges of the cusp 0, 3 and 3 times: a flip at a 3
        // leaves them so.
        {"coefficients with a common factor", [] { close_one_cusp("F1.tri", 0, 3, 0); }, "standard_torus_form",
         "close_cusps"},
        // The Klein-bottle cusp's two triangles end glued to each other across
        // the face where the fold would be made: the fold would release its
        // tetrahedron twice.
        {"a fold onto the tetrahedron itself", [] { close_one_cusp("GIES", 0, 0, 1); }, "fold_one_cusp",
         "close_cusps"},
        // Unsubdivided, a tetrahedron meets the cusp in several vertices.
        {"a triangulation not subdivided",
         [] {
             Triangulation *manifold = prepared_fixture("F1.tri");
             set_filling(cusp_at(manifold, 0), 1, 0);
             const Boolean fill_cusp[1] = {TRUE};
             close_cusps(manifold, fill_cusp);
         },
         "cancel_triangles", "close_cusps"},
        // The subdivision left its records on the old tetrahedra.
        {"a tetrahedron that carries a record",
         [] {
             Triangulation *manifold = prepared_fixture("F1.tri");
             set_filling(cusp_at(manifold, 0), 1, 0);
             subdivide(manifold, "subdivided", FALSE);
             const Boolean fill_cusp[1] = {TRUE};
             close_cusps(manifold, fill_cusp);
         },
         "incident_to_filled_cusp", "close_cusps"},
    });
}

}  // namespace
