// Cusp cross sections and tilts: regular ideal triangulations against the
// side lengths, areas and tilts known from their geometry; complete
// structures that are not regular (regular ones carried through 2-3 moves)
// give every cusp the normalised area and equal sides across every face; the
// cross sections and tilts the moves hand on equal a fresh computation, in
// both forms of the moves; and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <string>
#include <vector>

#include "dedup_forms.h"
#include "cusp_fixtures.h"
#include "lists.h"
#include "move_helpers.h"
#include "shape_pipeline.h"
#include "shape_support.h"
#include "test_support.h"
#include "validator.h"
#include "kernel.h"
#include "cusp_cross_sections.h"
#include "my_hyperbolic_structure.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "tolerances.h"

namespace {

const Complex regular_shape = {0.5, 0.8660254037844386};
constexpr double cusp_area = 0.649519052838329;  // 3 sqrt(3) / 8
// A flat tetrahedron's triangles have Heron products of rounding noise,
// whose roots near 1e-9 move areas and scales by up to that much.
constexpr double flat_triangle_tolerance = 1e-8;

Triangulation *with_regular_cross_sections(Triangulation *manifold)
{
    set_all_tet_shapes(manifold, regular_shape);
    allocate_cross_sections(manifold);
    compute_cross_sections(manifold);
    compute_tilts(manifold);
    return manifold;
}

// Heron's formula, for the test's own sum of a cusp's area; a flat
// triangle's product may round below 0.
double triangle_area(const double side[3])
{
    double s = (side[0] + side[1] + side[2]) / 2.0;
    return std::sqrt(std::max(0.0, s * (s - side[0]) * (s - side[1]) * (s - side[2])));
}

std::map<Cusp *, double> areas_of_cusps(Triangulation *manifold)
{
    std::map<Cusp *, double> area;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++) {
            double side[3];
            int k = 0;
            for (int f = 0; f < 4; f++)
                if (f != v)
                    side[k++] = tet->cross_section->edge_length[v][f];
            area[tet->cusp[v]] += triangle_area(side);
        }
    return area;
}

// The largest difference between the two sides of a glued face that lie in
// it, over every face and vertex of it.
double largest_mismatch_across_faces(Triangulation *manifold)
{
    double worst = 0.0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++)
            for (int v = 0; v < 4; v++) {
                if (v == f)
                    continue;
                Permutation g = tet->gluing[f];
                double there = tet->neighbor[f]->cross_section->edge_length[evaluate_permutation(g, v)]
                                                                          [evaluate_permutation(g, f)];
                worst = std::max(worst, std::fabs(tet->cross_section->edge_length[v][f] - there));
            }
    return worst;
}

// Every side length and tilt, tetrahedra in list order, each with the size
// against which its rounding is measured: 1 for a length, and for a tilt the
// largest circumradius of its tetrahedron, of which it is a sum and a
// difference (near 1e10 for a flat tetrahedron, whose tilts can still be
// small).
struct Value {
    double value;
    double size;
};

std::vector<Value> lengths_and_tilts(Triangulation *manifold)
{
    std::vector<Value> values;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        double longest = 0.0;
        for (int v = 0; v < 4; v++)
            for (int f = 0; f < 4; f++)
                if (f != v) {
                    values.push_back({tet->cross_section->edge_length[v][f], 1.0});
                    longest = std::max(longest, tet->cross_section->edge_length[v][f]);
                }
        double sine = 2.0 * std::sin(tet->shape[complete]->cwl[ultimate][0].log.imag);
        double radius = longest / std::max(sine, 1e-10);
        for (int f = 0; f < 4; f++)
            values.push_back({tet->tilt[f], std::max(1.0, radius)});
    }
    return values;
}

// Whether some tetrahedron's complete shape has an edge parameter of
// argument below bound.
bool has_argument_below(Triangulation *manifold, double bound)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int e = 0; e < 3; e++)
            if (tet->shape[complete]->cwl[ultimate][e].log.imag < bound)
                return true;
    return false;
}

// What the moves handed on, against the cross sections and tilts computed
// afresh on the same triangulation (one cusp). A negatively oriented
// tetrahedron's triangles overlap their neighbours, so Heron's areas then
// overcount the cusp's area and the fresh computation scales the same
// lengths by another factor; the tilts follow the lengths. A flat one's
// triangles have Heron products of rounding noise, which moves the fresh
// scale by up to about 1e-9.
void expect_equal_to_fresh_computation(Triangulation *manifold, const std::string &where)
{
    std::vector<Value> carried = lengths_and_tilts(manifold);
    compute_cross_sections(manifold);
    compute_tilts(manifold);
    std::vector<Value> fresh = lengths_and_tilts(manifold);
    ASSERT_EQ(carried.size(), fresh.size()) << where;
    double scale = carried[0].value / fresh[0].value;
    if (!has_argument_below(manifold, 0.0)) {
        ASSERT_NEAR(scale, 1.0, has_argument_below(manifold, 1e-9) ? flat_triangle_tolerance : known_value_tolerance)
            << where;
    }
    for (size_t k = 0; k < carried.size(); k++)
        ASSERT_NEAR(carried[k].value, scale * fresh[k].value, known_value_tolerance * fresh[k].size) << where << ", value " << k;
}

struct RegularCase {
    const char *name;
    Triangulation *(*build)();
    int triangles;  // per cusp
    double side;    // sqrt(cusp_area / (triangles sqrt(3) / 4))
    double tilt;    // -side / (2 sqrt(3))
};

const RegularCase regular_cases[] = {
    {"figure-eight", [] { return read_fixture("F1.tri"); }, 8, 0.4330127018922193, -0.125},
    {"sister", [] { return read_fixture("two_regular_ideal.tri"); }, 8, 0.4330127018922193, -0.125},
    {"Gieseking", new_gieseking, 4, 0.6123724356957945, -0.1767766952966369},
};

}  // namespace

TEST(CuspCrossSections, RegularIdealTriangulations)
{
    for (const RegularCase &c : regular_cases) {
        SCOPED_TRACE(c.name);
        int allocations = malloc_calls();
        Triangulation *manifold = with_regular_cross_sections(c.build());
        EXPECT_NEAR(c.side, std::sqrt(cusp_area / (c.triangles * std::sqrt(3.0) / 4.0)), rounding_tolerance);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            for (int v = 0; v < 4; v++) {
                EXPECT_EQ(tet->cross_section->has_been_set[v], TRUE);
                for (int f = 0; f < 4; f++) {
                    if (f != v) {
                        EXPECT_NEAR(tet->cross_section->edge_length[v][f], c.side, rounding_tolerance);
                    }
                }
                EXPECT_NEAR(tet->tilt[v], c.tilt, rounding_tolerance);
            }
        for (auto [cusp, area] : areas_of_cusps(manifold))
            EXPECT_NEAR(area, cusp_area, rounding_tolerance);

        // e^d on the cusp scales every radius, and so every tilt, by e^d.
        cusp_at(manifold, 0)->displacement_exp = std::exp(0.3);
        compute_tilts(manifold);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            for (int f = 0; f < 4; f++)
                EXPECT_NEAR(tet->tilt[f], c.tilt * std::exp(0.3), rounding_tolerance);

        free_cross_sections(manifold);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            EXPECT_EQ(tet->cross_section, nullptr);
        free_triangulation(manifold);
        EXPECT_EQ(malloc_calls(), allocations);
    }
}

// Each cusp is scaled to the normalised area on its own, finite vertices
// included: with regular shapes a cusp of n triangles has sides
// sqrt(area / (n sqrt(3) / 4)), whatever the other cusps have. F2L's two
// vertex classes are spheres; a 1-4 move on the figure-eight adds a finite
// vertex of four triangles beside the cusp of sixteen.
TEST(CuspCrossSections, EachCuspIsNormalizedOnItsOwn)
{
    std::vector<Triangulation *> cases = {read_fixture("F2L.tri"), read_fixture("F1.tri")};
    one_to_four(tet_at(cases[1], 0), &cases[1]->num_tetrahedra, -1);
    for (Triangulation *manifold : cases) {
        with_regular_cross_sections(manifold);
        std::map<Cusp *, int> triangles;
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            for (int v = 0; v < 4; v++)
                triangles[tet->cusp[v]]++;
        ASSERT_EQ(triangles.size(), 2u);
        for (auto [cusp, area] : areas_of_cusps(manifold))
            EXPECT_NEAR(area, cusp_area, rounding_tolerance);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            for (int v = 0; v < 4; v++) {
                double side = std::sqrt(cusp_area / (triangles[tet->cusp[v]] * std::sqrt(3.0) / 4.0));
                for (int f = 0; f < 4; f++) {
                    if (f != v) {
                        EXPECT_NEAR(tet->cross_section->edge_length[v][f], side, rounding_tolerance);
                    }
                }
            }
        free_triangulation(manifold);
    }
}

// The shape-parameter solver's complete structures: the two-cusped OCT2,
// the Gieseking manifold, and the figure-eight and its sister grown by 2-3
// moves and solved again. Every cusp gets the normalised area, and the two
// sides in each glued face agree.
TEST(CuspCrossSections, SolvedStructures)
{
    struct Case {
        const char *name;
        Triangulation *(*build)();
    };
    const Case cases[] = {
        {"OCT2", [] { return solved_text(oct2_text); }},
        {"Gieseking",
         [] {
             Triangulation *manifold = new_gieseking();
             solve_in_real_form(manifold);
             return manifold;
         }},
        {"figure-eight grown", [] { return grown_fixture("F1.tri", 3, 4); }},
        {"sister grown", [] { return grown_fixture("two_regular_ideal.tri", 3, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = c.build();
        ASSERT_EQ(manifold->solution_type[complete], solution_geometric);
        allocate_cross_sections(manifold);
        compute_cross_sections(manifold);
        std::map<Cusp *, double> areas = areas_of_cusps(manifold);
        EXPECT_EQ(static_cast<int>(areas.size()), manifold->num_cusps);
        for (auto [cusp, area] : areas)
            EXPECT_NEAR(area, cusp_area, known_value_tolerance);
        EXPECT_LT(largest_mismatch_across_faces(manifold), 1e-12);
        free_triangulation(manifold);
    }
}

// The same hyperbolic structure found by both solvers: a cusp's tilts scale
// with its horosphere, so for one cusp the tilts of the cross sections are
// those of the orbifold solver's Gram data (my_tilts) times one positive
// factor.
TEST(CuspCrossSections, TiltsAreTheOrbifoldSolversUpToOneScale)
{
    struct Case {
        const char *fixture;
        int moves;
        unsigned seed;
    };
    const Case cases[] = {
        {"F1.tri", 0, 0}, {"F1.tri", 1, 1}, {"F1.tri", 2, 1}, {"F1.tri", 2, 2},
        {"two_regular_ideal.tri", 0, 0}, {"two_regular_ideal.tri", 1, 3}, {"two_regular_ideal.tri", 2, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.moves) + " moves, seed " +
                     std::to_string(c.seed));
        Triangulation *manifold = read_fixture(c.fixture);
        grow_by_two_to_three(manifold, c.moves, c.seed);
        ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
        std::vector<double> orbifold_tilts;
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            orbifold_tilts.insert(orbifold_tilts.end(), tet->tilt, tet->tilt + 4);
        ASSERT_EQ(solve_in_real_form(manifold), solution_geometric);
        allocate_cross_sections(manifold);
        compute_cross_sections(manifold);
        compute_tilts(manifold);
        double scale = tet_at(manifold, 0)->tilt[0] / orbifold_tilts[0];
        EXPECT_GT(scale, 0.0);
        size_t k = 0;
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            for (int f = 0; f < 4; f++, k++)
                EXPECT_NEAR(tet->tilt[f], scale * orbifold_tilts[k], accumulated_rounding_tolerance);
        free_triangulation(manifold);
    }
}

// Regular shapes carried through random 2-3 moves stay a complete structure,
// now with tetrahedra of many shapes: every cusp's triangles are scaled to
// the normalised area, and sides meeting across a face agree. A second
// computation starts again from the first triangle.
TEST(CuspCrossSections, CompleteStructuresThatAreNotRegular)
{
    for (const char *fixture : {"F1.tri", "two_regular_ideal.tri"})
        for (unsigned seed = 1; seed <= 6; seed++) {
            SCOPED_TRACE(std::string(fixture) + " seed " + std::to_string(seed));
            Triangulation *manifold = read_fixture(fixture);
            set_all_tet_shapes(manifold, regular_shape);
            ASSERT_GT(grow_by_two_to_three(manifold, 6 + static_cast<int>(seed), seed), 3);
            allocate_cross_sections(manifold);
            compute_cross_sections(manifold);
            // Some moves leave flat tetrahedra, whose triangles' Heron
            // products are rounding noise with a root near 1e-9.
            for (auto [cusp, area] : areas_of_cusps(manifold))
                EXPECT_NEAR(area, cusp_area, flat_triangle_tolerance);
            EXPECT_LT(largest_mismatch_across_faces(manifold), 1e-10);

            std::vector<double> first;
            for (Value value : lengths_and_tilts(manifold))
                first.push_back(value.value);
            for (Tetrahedron *tet : all_tetrahedra(manifold))
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++)
                        tet->cross_section->edge_length[v][f] = 7.0;
            compute_cross_sections(manifold);
            std::vector<double> second;
            for (Value value : lengths_and_tilts(manifold))
                second.push_back(value.value);
            EXPECT_EQ(second, first);
            free_triangulation(manifold);
        }
}

// The moves give their new tetrahedra cross sections and tilts equal to
// those computed afresh, the dedup form of the moves alike: every 2-3 move
// of the regular fixtures, the 3-2 move that undoes it, and then a run of
// further 2-3 moves.
TEST(CuspCrossSections, MovesHandOnWhatAFreshComputationGives)
{
    for (const KernelForms *forms : {&shared_forms, &dedup_forms}) {
        FormsScope scope(forms);
        for (const char *fixture : {"F1.tri", "two_regular_ideal.tri"})
            for (int k = 0; k < 2; k++)
                for (FaceIndex f = 0; f < 4; f++) {
                    std::string where = std::string(forms->program) + " " + fixture + " tet " + std::to_string(k) +
                                        " face " + std::to_string(f);
                    int allocations = malloc_calls();
                    Triangulation *manifold = with_regular_cross_sections(read_fixture(fixture));
                    TriangulationBaseline baseline = take_baseline(manifold);
                    ASSERT_EQ(two_to_three(tet_at(manifold, k), f, &manifold->num_tetrahedra, FALSE), result_ok);
                    ASSERT_EQ(invariant_faults(manifold, baseline), "") << where;
                    expect_equal_to_fresh_computation(manifold, where + ", 2-3");

                    EdgeClass *new_class = nullptr;
                    for (EdgeClass *edge : all_edge_classes(manifold))
                        if (edge->order == 3)
                            new_class = edge;
                    ASSERT_NE(new_class, nullptr);
                    EdgeClass *where_to_resume;
                    ASSERT_EQ(three_to_two(new_class, &where_to_resume, &manifold->num_tetrahedra, FALSE), result_ok);
                    ASSERT_EQ(invariant_faults(manifold, baseline), "") << where;
                    expect_equal_to_fresh_computation(manifold, where + ", 3-2");

                    for (int step = 0; step < 8; step++) {
                        Tetrahedron *tet = tet_at(manifold, (3 * step + k) % manifold->num_tetrahedra);
                        if (two_to_three(tet, static_cast<FaceIndex>((step + f) % 4), &manifold->num_tetrahedra,
                                         FALSE) == result_ok) {
                            ASSERT_EQ(invariant_faults(manifold, baseline), "") << where;
                            expect_equal_to_fresh_computation(manifold, where + ", step " + std::to_string(step));
                        }
                    }
                    free_triangulation(manifold);
                    EXPECT_EQ(malloc_calls(), allocations) << where;
                }
    }
}

// A flat (arg z0 = 0) or negatively oriented (arg z0 < 0) tetrahedron
// divides its sides by 1e-10 in place of 2 sin(arg z0).
TEST(CuspCrossSections, FlatOrNegativeTetrahedronTakesTheLeastDenominator)
{
    for (Complex z0 : {Complex{2.0, 0.0}, Complex{2.0, -0.1}}) {
        Triangulation *manifold = with_regular_cross_sections(read_fixture("F1.tri"));
        Tetrahedron *tet = tet_at(manifold, 0);
        set_tet_shapes(tet, z0);
        // The sides opposite the corners of parameter 0, one length each.
        const int opposite_face[4] = {1, 0, 3, 2};
        const double side[4] = {1.0, 2.0, 3.0, 4.0};
        for (int v = 0; v < 4; v++)
            tet->cross_section->edge_length[v][opposite_face[v]] = side[v];
        compute_tilts_for_one_tet(tet);

        std::complex<double> z[3];
        z[0] = {z0.real, z0.imag};
        z[1] = 1.0 / (1.0 - z[0]);
        z[2] = 1.0 - 1.0 / z[0];
        for (int i = 0; i < 4; i++) {
            double expected = side[i];
            for (int j = 0; j < 4; j++)
                if (j != i)
                    expected -= side[j] * std::cos(std::arg(z[edge3_between_vertices[i][j]]));
            EXPECT_NEAR(tet->tilt[i], expected / 1e-10, known_value_tolerance * 1e10) << z0.imag << " face " << i;
        }
        free_triangulation(manifold);
    }
}

namespace {

void leave_as_is(Triangulation *) {}

void drop_one_shape(Triangulation *manifold)
{
    my_free(tet_at(manifold, 1)->shape[complete]);
    tet_at(manifold, 1)->shape[complete] = nullptr;
}

void drop_one_cross_section(Triangulation *manifold)
{
    my_free(tet_at(manifold, 1)->cross_section);
    tet_at(manifold, 1)->cross_section = nullptr;
}

// Shapes of modulus 0 (log -infinity) give sides of length 0.
void degenerate_shapes(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        tet->shape[complete]->cwl[ultimate][0].log.real = -INFINITY;
}

void shapes_not_a_number(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        tet->shape[complete]->cwl[ultimate][1].log.real = NAN;
}

void add_empty_cusp(Triangulation *manifold)
{
    Cusp *extra = my_new<Cusp>(1);
    initialize_cusp(extra);
    insert_cusp_before(extra, &manifold->cusp_list_end);
}

}  // namespace

// Each case prepares a triangulation with regular cross sections and tilts,
// then makes the call that must refuse.
TEST(CuspCrossSections, Refusals)
{
    struct Case {
        const char *name;
        void (*prepare)(Triangulation *);
        void (*call)(Triangulation *);
        const char *function;
    };
    const Case cases[] = {
        {"allocated twice", leave_as_is, allocate_cross_sections, "allocate_cross_sections"},
        {"freed twice", free_cross_sections, free_cross_sections, "free_cross_sections"},
        {"cross section without a shape", drop_one_shape, compute_cross_sections, "compute_cross_sections"},
        {"cross section without a record", drop_one_cross_section, compute_cross_sections, "compute_cross_sections"},
        {"tilts without a shape", drop_one_shape, compute_tilts, "compute_tilts"},
        {"tilts without a cross section", drop_one_cross_section, compute_tilts, "compute_tilts"},
        {"area 0", degenerate_shapes, compute_cross_sections, "normalize_cusp"},
        {"area not a number", shapes_not_a_number, compute_cross_sections, "normalize_cusp"},
        {"a cusp no vertex belongs to", add_empty_cusp, compute_cross_sections, "find_starting_point"},
    };
    for (const Case &c : cases) {
        ChildResult child = run_in_child([&] {
            Triangulation *manifold = with_regular_cross_sections(read_fixture("F1.tri"));
            c.prepare(manifold);
            c.call(manifold);
        });
        EXPECT_EQ(child.exit_status, 1) << c.name;
        EXPECT_EQ(child.err, fatal_line(c.function, "cusp_cross_sections")) << c.name;
    }
}
