// The exchange record: a triangulation written out and read back is the same
// triangulation with the same curves and volume; a record built by hand is
// made into a complete triangulation (cusps, orientation, curves, the
// structure); a record that does not describe a triangulation is refused
// with nothing built.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel.h"
#include "triangulation_data.h"
#include "cusps.h"
#include "hyperbolic_structure.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "volume.h"
#include "cusp_fixtures.h"
#include "filling_support.h"
#include "hand_built.h"
#include "lists.h"
#include "shape_pipeline.h"
#include "test_support.h"
#include "validator.h"
#include "tolerances.h"

namespace {

const double figure_eight_volume = 2.0298832128193073;
const double gieseking_volume = 1.0149416064096536;

TriangulationData *exported(Triangulation *manifold)
{
    TriangulationData *data;
    triangulation_to_data(manifold, &data);
    return data;
}

Triangulation *imported(const TriangulationData *data)
{
    Triangulation *manifold = reinterpret_cast<Triangulation *>(1);
    data_to_triangulation(data, &manifold);
    return manifold;
}

// Written with its curves and its known orientation, the figure-eight knot
// complement comes back in the same list order with the same gluings, cusp
// indices and curves; the import solves it again.
TEST(ExchangeRecord, ExportAndImportGiveTheSameTriangulation)
{
    const int blocks_before = malloc_calls();
    Triangulation *manifold = solved_fixture("F1.tri");
    ASSERT_EQ(manifold->orientability, oriented);
    TriangulationData *data = exported(manifold);
    EXPECT_EQ(data->name, nullptr);
    EXPECT_EQ(data->num_tetrahedra, 2);
    EXPECT_EQ(data->solution_type, solution_geometric);
    EXPECT_NEAR(data->volume, figure_eight_volume, known_value_tolerance);
    EXPECT_EQ(data->orientability, oriented);
    EXPECT_EQ(data->num_or_cusps, 1);
    EXPECT_EQ(data->num_nonor_cusps, 0);
    EXPECT_EQ(data->cusp_data[0].topology, torus_cusp);
    EXPECT_EQ(data->cusp_data[0].m, 0.0);
    EXPECT_EQ(data->cusp_data[0].l, 0.0);
    // The filled shape is the regular one.
    EXPECT_NEAR(data->tetrahedron_data[0].filled_shape.real, 0.5, known_value_tolerance);
    EXPECT_NEAR(data->tetrahedron_data[0].filled_shape.imag, 0.8660254037844386, known_value_tolerance);

    Triangulation *copy = imported(data);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(gluing_fingerprint(copy), gluing_fingerprint(manifold));
    EXPECT_EQ(curve_counts(copy), curve_counts(manifold));
    std::vector<Tetrahedron *> tets = list_vector(all_tetrahedra(manifold));
    std::vector<Tetrahedron *> copy_tets = list_vector(all_tetrahedra(copy));
    for (size_t t = 0; t < tets.size(); t++)
        for (int v = 0; v < 4; v++)
            EXPECT_EQ(copy_tets[t]->cusp[v]->index, tets[t]->cusp[v]->index);
    EXPECT_EQ(copy->num_cusps, 1);
    EXPECT_EQ(copy->orientability, oriented);
    EXPECT_EQ(copy->solution_type[complete], solution_geometric);
    EXPECT_NEAR(volume(copy, nullptr), figure_eight_volume, known_value_tolerance);
    EXPECT_EQ(invariant_faults(copy, take_baseline(copy)), "");

    free_triangulation(copy);
    free_triangulation_data(data);
    free_triangulation(manifold);
    EXPECT_EQ(malloc_calls(), blocks_before);
}

// The Gieseking manifold from its gluings alone: the import finds its one
// cusp, a Klein bottle, and that it is not orientable.
TEST(ExchangeRecord, TheGiesekingManifoldFromItsGluings)
{
    const char *images[4] = {"1203", "2013", "0231", "0312"};
    TetrahedronData tet_data = {};
    for (int f = 0; f < 4; f++) {
        tet_data.neighbor_index[f] = 0;
        for (int v = 0; v < 4; v++)
            tet_data.gluing[f][v] = images[f][v] - '0';
    }
    TriangulationData data = {};
    data.num_tetrahedra = 1;
    data.orientability = orientability_unknown;
    data.tetrahedron_data = &tet_data;

    Triangulation *manifold = imported(&data);
    ASSERT_NE(manifold, nullptr);
    EXPECT_EQ(manifold->orientability, nonorientable);
    EXPECT_EQ(manifold->num_cusps, 1);
    EXPECT_EQ(manifold->num_nonor_cusps, 1);
    EXPECT_EQ(manifold->num_or_cusps, 0);
    ASSERT_EQ(count_the_cusps(manifold), 1);
    EXPECT_EQ(cusp_at(manifold, 0)->topology, Klein_bottle_cusp);
    EXPECT_EQ(manifold->solution_type[complete], solution_geometric);
    EXPECT_NEAR(volume(manifold, nullptr), gieseking_volume, known_value_tolerance);
    free_triangulation(manifold);
}

// The orientation asked for reverses meridians where needed, which is only
// news when the curves were given.
TEST(ExchangeRecord, TheMeridianNoticeComesOnceWithGivenCurvesOnly)
{
    auto import_unoriented = [](bool with_curves) {
        return run_in_child([with_curves] {
            Triangulation *manifold = solved_fixture("F1.tri");
            TriangulationData *data = exported(manifold);
            data->orientability = orientability_unknown;
            if (!with_curves)
                for (int t = 0; t < data->num_tetrahedra; t++)
                    for (int c = 0; c < 2; c++)
                        for (int h = 0; h < 2; h++)
                            for (int v = 0; v < 4; v++)
                                for (int f = 0; f < 4; f++)
                                    data->tetrahedron_data[t].curve[c][h][v][f] = 0;
            Triangulation *copy = imported(data);
            if (copy == nullptr || copy->orientability != oriented)
                std::exit(3);
        });
    };
    ChildResult with_curves = import_unoriented(true);
    EXPECT_EQ(with_curves.exit_status, 0);
    // "insure" is the system's own spelling.
    EXPECT_EQ(with_curves.err, "Meridians may be reversed to insure right-handed {M,L} pairs.\n");
    ChildResult without_curves = import_unoriented(false);
    EXPECT_EQ(without_curves.exit_status, 0);
    EXPECT_EQ(without_curves.err, "");
}

// A finite vertex written as -1 (after a 1-4 move, with the cusp count left
// as it was) is removed on import: the same manifold, its volume.
TEST(ExchangeRecord, AFiniteVertexIsRemovedOnImport)
{
    Triangulation *manifold = read_fixture("F1.tri");
    peripheral_curves(manifold);
    orient(manifold);
    fix_peripheral_orientations(manifold);
    one_to_four(manifold->tet_list_begin.next, &manifold->num_tetrahedra, -1);
    TriangulationData *data = exported(manifold);
    int finite_corners = 0;
    for (int t = 0; t < data->num_tetrahedra; t++)
        for (int v = 0; v < 4; v++)
            finite_corners += data->tetrahedron_data[t].cusp_index[v] == -1 ? 1 : 0;
    EXPECT_EQ(finite_corners, 4);

    Triangulation *copy = imported(data);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count_finite_vertices(copy), 0);
    EXPECT_EQ(count_the_cusps(copy), 1);
    EXPECT_EQ(first_homology(copy), "Z");
    EXPECT_EQ(copy->solution_type[complete], solution_geometric);
    EXPECT_NEAR(volume(copy, nullptr), figure_eight_volume, resolved_value_tolerance);
    free_triangulation(copy);
    free_triangulation_data(data);
    free_triangulation(manifold);
}

// (0, 0) is a complete cusp, (1, 0) a filled one; an unknown Chern-Simons
// value is written as 0.
TEST(ExchangeRecord, CoefficientsAndTheChernSimonsValue)
{
    Triangulation *manifold = solved_fixture("F1.tri");
    TriangulationData *data = exported(manifold);
    EXPECT_FALSE(data->CS_value_is_known);
    EXPECT_EQ(data->CS_value, 0.0);
    Triangulation *complete_copy = imported(data);
    EXPECT_TRUE(cusp_at(complete_copy, 0)->is_complete);
    EXPECT_FALSE(complete_copy->CS_value_is_known);
    data->cusp_data[0].m = 1.0;
    Triangulation *filled_copy = imported(data);
    EXPECT_FALSE(cusp_at(filled_copy, 0)->is_complete);
    EXPECT_EQ(cusp_at(filled_copy, 0)->m, 1.0);
    free_triangulation(filled_copy);
    free_triangulation(complete_copy);
    free_triangulation_data(data);
    free_triangulation(manifold);
}

// A record that does not describe a triangulation: nothing is built, nothing
// is left allocated, and nothing is read outside the record's arrays.

// Two orientable cusps in the record, with an array to match: the second
// entry a copy of the first.
void make_two_cusps(TriangulationData *data)
{
    CuspData *cusp_data = my_new<CuspData>(2);
    cusp_data[0] = cusp_data[1] = data->cusp_data[0];
    my_free(data->cusp_data);
    data->cusp_data = cusp_data;
    data->num_or_cusps = 2;
}

// The two tetrahedra of a record in which face 3 of tetrahedron 0 and face 2
// of tetrahedron 1 are each folded onto themselves by a transposition, all
// other faces glued in pairs: without cusps, and to be oriented on import.
void fold_two_faces(TriangulationData *d)
{
    const int neighbors[2][4] = {{0, 1, 0, 0}, {1, 1, 1, 0}};
    const char *images[2][4] = {{"2031", "1302", "1302", "2103"}, {"1230", "3012", "1023", "2031"}};
    for (int t = 0; t < 2; t++)
        for (int f = 0; f < 4; f++) {
            d->tetrahedron_data[t].neighbor_index[f] = neighbors[t][f];
            for (int v = 0; v < 4; v++)
                d->tetrahedron_data[t].gluing[f][v] = images[t][f][v] - '0';
        }
    d->num_or_cusps = d->num_nonor_cusps = 0;
    d->orientability = orientability_unknown;
}

// A side of a corner triangle: the tetrahedron, the corner's vertex and the
// face the side lies in.
struct Side {
    int tet, vertex, face;
};

int &meridian_count(TriangulationData *d, Side side, int sheet = right_handed)
{
    return d->tetrahedron_data[side.tet].curve[M][sheet][side.vertex][side.face];
}

// The first side, in the record's order, that the meridian crosses.
Side first_meridian_side(TriangulationData *d)
{
    for (int t = 0; t < d->num_tetrahedra; t++)
        for (int v = 0; v < 4; v++)
            for (int f = 0; f < 4; f++)
                if (meridian_count(d, {t, v, f}) != 0)
                    return {t, v, f};
    std::abort();
}

// The side glued to it; the figure-eight's gluings are odd, so the match
// lies on the same sheet.
Side side_across(const TriangulationData *d, Side side)
{
    const TetrahedronData &tet_data = d->tetrahedron_data[side.tet];
    return {tet_data.neighbor_index[side.face], tet_data.gluing[side.face][side.vertex],
            tet_data.gluing[side.face][side.face]};
}

long long curve_total(const TriangulationData *d)
{
    long long total = 0;
    for (int t = 0; t < d->num_tetrahedra; t++)
        for (int c = M; c <= L; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++)
                        total += std::abs(d->tetrahedron_data[t].curve[c][h][v][f]);
    return total;
}

// Every count of the curves (of the meridian alone when meridian_only)
// multiplied by factor: the rules of crossings still hold, only the size
// grows.
void scale_curves(TriangulationData *d, int factor, bool meridian_only = false)
{
    for (int t = 0; t < d->num_tetrahedra; t++)
        for (int c = M; c <= (meridian_only ? M : L); c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++)
                        d->tetrahedron_data[t].curve[c][h][v][f] *= factor;
}

// The largest factor that keeps the figure-eight's counts within the bound.
int largest_allowed_factor(const TriangulationData *d)
{
    return static_cast<int>(max_curve_count_total / curve_total(d));
}

struct RefusalCase {
    const char *name;
    std::function<void(TriangulationData *)> spoil;
};

const RefusalCase refusal_cases[] = {
    {"neighbour -1", [](TriangulationData *d) { d->tetrahedron_data[0].neighbor_index[2] = -1; }},
    {"neighbour n", [](TriangulationData *d) { d->tetrahedron_data[1].neighbor_index[0] = d->num_tetrahedra; }},
    {"images 0 0 1 2",
     [](TriangulationData *d) {
         int *g = d->tetrahedron_data[0].gluing[1];
         g[0] = 0, g[1] = 0, g[2] = 1, g[3] = 2;
     }},
    {"image 4", [](TriangulationData *d) { d->tetrahedron_data[0].gluing[1][3] = 4; }},
    {"cusp index equal to the count", [](TriangulationData *d) { d->tetrahedron_data[0].cusp_index[0] = 1; }},
    {"two indices in a class",
     [](TriangulationData *d) {
         make_two_cusps(d);
         d->tetrahedron_data[0].cusp_index[0] = 1;
     }},
    {"an unused index", [](TriangulationData *d) { make_two_cusps(d); }},
    {"a class with a negative and an index", [](TriangulationData *d) { d->tetrahedron_data[1].cusp_index[3] = -5; }},
    {"negative tetrahedron count", [](TriangulationData *d) { d->num_tetrahedra = -1; }},
    {"no tetrahedron", [](TriangulationData *d) { d->num_tetrahedra = 0; }},
    {"negative cusp count",
     [](TriangulationData *d) {
         make_two_cusps(d);
         d->num_nonor_cusps = -1;
     }},
    {"oriented with an even gluing",
     [](TriangulationData *d) {
         // Both sides of face 0 of tetrahedron 0 relabelled by a
         // transposition: the gluing is even, and still mutual.
         TetrahedronData *t = &d->tetrahedron_data[0];
         int f = 0, nbr = t->neighbor_index[f], nbr_face = t->gluing[f][f];
         int *g = t->gluing[f];
         int a = 1, b = 2;
         std::swap(g[a], g[b]);
         int *back = d->tetrahedron_data[nbr].gluing[nbr_face];
         for (int v = 0; v < 4; v++)
             back[g[v]] = v;
     }},
    // The figure-eight's orientable gluings said to be non-orientable: a fatal
    // error of the shortest bases until now, its torus cusp left without a
    // shape. Without cusps, so that no other rule applies.
    {"non-orientable over orientable gluings",
     [](TriangulationData *d) {
         d->orientability = nonorientable;
         d->num_or_cusps = 0;
     }},
    // Accepted until now, with edge valences summing to 13 on 2 tetrahedra.
    {"two faces folded onto themselves", fold_two_faces},
    // Its old partner still points at it: refused before the fatal check
    // of the gluings. Without cusps, so that no other rule applies.
    {"a face folded onto itself",
     [](TriangulationData *d) {
         TetrahedronData *t = &d->tetrahedron_data[0];
         const int fold[4] = {0, 2, 1, 3};
         t->neighbor_index[0] = 0;
         std::memcpy(t->gluing[0], fold, sizeof fold);
         d->num_or_cusps = 0;
     }},
    // The curves. Each case breaks one rule and keeps the others.
    {"a strand moved to another side of its triangle",
     [](TriangulationData *d) {
         Side side = first_meridian_side(d);
         Side other = side;
         other.face = (side.face + 1) % 4 == side.vertex ? (side.face + 2) % 4 : (side.face + 1) % 4;
         meridian_count(d, side) += 1;
         meridian_count(d, other) -= 1;
     }},
    {"a count raised with its match",
     [](TriangulationData *d) {
         Side side = first_meridian_side(d);
         meridian_count(d, side) += 1;
         meridian_count(d, side_across(d, side)) -= 1;
     }},
    {"a count in the corner's own face", [](TriangulationData *d) { meridian_count(d, {0, 1, 1}) = 1; }},
    {"the meridian of one tetrahedron on the other sheet",
     [](TriangulationData *d) {
         for (int v = 0; v < 4; v++)
             for (int f = 0; f < 4; f++)
                 std::swap(meridian_count(d, {0, v, f}, right_handed), meridian_count(d, {0, v, f}, left_handed));
     }},
    // With the orientation to be found, the import would sum products of
    // these counts into the intersection numbers.
    {"a meridian of 2^30 strands",
     [](TriangulationData *d) {
         scale_curves(d, 1 << 30, true);
         d->orientability = orientability_unknown;
     }},
    {"counts just past the bound", [](TriangulationData *d) { scale_curves(d, largest_allowed_factor(d) + 1); }},
    // Given curves keep the given topology. Accepted until now as an
    // oriented manifold with a Klein-bottle cusp, and a fatal error of the
    // solver.
    {"the torus given as a Klein bottle", [](TriangulationData *d) { d->cusp_data[0].topology = Klein_bottle_cusp; }},
    {"a topology the structure cannot take", [](TriangulationData *d) { d->cusp_data[0].topology = cusp_topology_unknown; }},
    // A fatal error of the solver until now.
    {"a filling coefficient that is not finite",
     [](TriangulationData *d) {
         d->cusp_data[0].m = std::nan("");
         d->cusp_data[0].l = 1.0;
     }},
};

class ExchangeRecordRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ExchangeRecordRefusal, BuildsNothing)
{
    Triangulation *manifold = solved_fixture("F1.tri");
    TriangulationData *data = exported(manifold);
    GetParam().spoil(data);
    const int blocks_before = malloc_calls();
    EXPECT_EQ(imported(data), nullptr);
    EXPECT_EQ(malloc_calls(), blocks_before);
    free_triangulation_data(data);
    free_triangulation(manifold);
}

INSTANTIATE_TEST_SUITE_P(Records, ExchangeRecordRefusal, ::testing::ValuesIn(refusal_cases),
                         [](const testing::TestParamInfo<RefusalCase> &instance) {
                             return parameter_name(instance.param.name);
                         });

// The rules of the curves hold for records that describe them: a
// non-orientable one, whose curves change sheet across its even gluings, and
// the figure-eight's with every count multiplied up to the bound.
TEST(ExchangeRecord, CurvesWithinTheRulesAreAccepted)
{
    Triangulation *gieseking = new_gieseking();
    peripheral_curves(gieseking);
    ASSERT_GT(left_handed_counts(gieseking), 0);
    TriangulationData *gieseking_data = exported(gieseking);
    Triangulation *gieseking_copy = imported(gieseking_data);
    ASSERT_NE(gieseking_copy, nullptr);
    EXPECT_EQ(curve_counts(gieseking_copy), curve_counts(gieseking));
    EXPECT_NEAR(volume(gieseking_copy, nullptr), gieseking_volume, known_value_tolerance);
    // Said outright to be non-orientable, as its gluings are.
    gieseking_data->orientability = nonorientable;
    Triangulation *declared = imported(gieseking_data);
    ASSERT_NE(declared, nullptr);
    EXPECT_NEAR(volume(declared, nullptr), gieseking_volume, known_value_tolerance);
    free_triangulation(declared);

    Triangulation *manifold = solved_fixture("F1.tri");
    TriangulationData *data = exported(manifold);
    const int factor = largest_allowed_factor(data);
    scale_curves(data, factor);
    EXPECT_LE(curve_total(data), max_curve_count_total);
    EXPECT_GT(curve_total(data) + curve_total(data) / factor, max_curve_count_total);
    Triangulation *copy = imported(data);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(volume(copy, nullptr), figure_eight_volume, known_value_tolerance);

    free_triangulation(copy);
    free_triangulation_data(data);
    free_triangulation(manifold);
    free_triangulation(gieseking_copy);
    free_triangulation_data(gieseking_data);
    free_triangulation(gieseking);
}

// The Gieseking manifold's record without curves: whatever topology the
// record gives, the link of its one vertex class is a Klein bottle, which the
// structure fills only with l = 0 (a fatal error of the solver until now).
TEST(ExchangeRecord, AKleinBottleLinkTakesFillingsWithLZeroOnly)
{
    Triangulation *gieseking = new_gieseking();
    TriangulationData *data = exported(gieseking);
    data->cusp_data[0].topology = torus_cusp;
    data->cusp_data[0].m = 4.0;
    data->cusp_data[0].l = 1.0;
    const int blocks_before = malloc_calls();
    EXPECT_EQ(imported(data), nullptr);
    EXPECT_EQ(malloc_calls(), blocks_before);

    data->cusp_data[0].l = 0.0;
    Triangulation *filled_copy = imported(data);
    ASSERT_NE(filled_copy, nullptr);
    EXPECT_EQ(cusp_at(filled_copy, 0)->topology, Klein_bottle_cusp);
    EXPECT_FALSE(cusp_at(filled_copy, 0)->is_complete);
    free_triangulation(filled_copy);
    free_triangulation_data(data);
    free_triangulation(gieseking);
}

TEST(ExchangeRecord, NoRecordAtAll)
{
    const int blocks_before = malloc_calls();
    free_triangulation_data(nullptr);
    EXPECT_EQ(imported(nullptr), nullptr);
    EXPECT_EQ(malloc_calls(), blocks_before);
}

TEST(ExchangeRecord, FatalErrors)
{
    // Mutual numbers but gluings that are not each other's inverse: the
    // check's notice, then its fatal error.
    ChildResult contradictory = run_in_child([] {
        Triangulation *manifold = solved_fixture("F1.tri");
        TriangulationData *data = exported(manifold);
        int *g = data->tetrahedron_data[0].gluing[0];
        std::swap(g[1], g[2]);
        data->orientability = orientability_unknown;
        imported(data);
    });
    EXPECT_EQ(contradictory.exit_status, 1);
    const std::string fatal = fatal_line("check_neighbors_and_gluings", "triangulations");
    ASSERT_GE(contradictory.err.size(), fatal.size());
    EXPECT_EQ(contradictory.err.substr(contradictory.err.size() - fatal.size()), fatal);
    EXPECT_EQ(contradictory.err.substr(0, 25), "inconsistent gluing data,");

    expect_fatal_errors({
        // A finite vertex counted among the cusps has no index 0..num_cusps-1.
        {"export with a finite vertex counted",
         [] {
             Triangulation *manifold = read_fixture("F1.tri");
             one_to_four(manifold->tet_list_begin.next, &manifold->num_tetrahedra, -1);
             count_cusps(manifold);
             exported(manifold);
         },
         "find_cusp", "find_cusp"},
    });
}

}  // namespace
