// Generators of the fundamental group: the marks on every face pair, the
// presentation they give abelianizing to the first homology computed from
// the gluings, the counts known for the figure-eight knot complement, its
// sister and the Gieseking manifold, the fourth corner against Moebius
// images of a tetrahedron of known shape, the development of whole
// triangulations, and the refusals.

#include <gtest/gtest.h>

#include <complex>
#include <set>
#include <string>
#include <vector>

#include "hand_built.h"
#include "cusp_fixtures.h"
#include "homology.h"
#include "lists.h"
#include "move_helpers.h"
#include "shape_support.h"
#include "test_support.h"
#include "kernel.h"
#include "choose_generators.h"
#include "my_hyperbolic_structure.h"
#include "triangulations.h"
#include "tolerances.h"

namespace {

using C = std::complex<double>;

C to_std(Complex z) { return {z.real, z.imag}; }
Complex from_std(C z) { return {z.real(), z.imag()}; }

const Complex regular_shape = {0.5, 0.8660254037844386};

struct Fixture {
    const char *name;
    Triangulation *(*build)();
    int least_generators;  // what the group needs: its rank at least
};

const Fixture fixtures[] = {
    {"figure-eight", [] { return read_fixture("F1.tri"); }, 2},
    {"sister", [] { return read_fixture("two_regular_ideal.tri"); }, 2},
    {"Gieseking", new_gieseking, 2},
    {"figure-eight with singular edges", [] { return read_fixture("F1L.tri"); }, 1},
};

// The variants of each fixture: as built, with mixed orientations, grown by
// 2-3 moves.
std::vector<std::pair<std::string, Triangulation *>> variants(const Fixture &fixture)
{
    std::vector<std::pair<std::string, Triangulation *>> list;
    list.push_back({fixture.name, fixture.build()});
    Triangulation *mixed = fixture.build();
    mix_orientations(mixed);
    list.push_back({std::string(fixture.name) + " mixed", mixed});
    for (unsigned seed = 1; seed <= 4; seed++) {
        Triangulation *grown = fixture.build();
        if (seed % 2 == 0)
            mix_orientations(grown);
        grow_by_two_to_three(grown, 4 + 3 * static_cast<int>(seed), seed);
        list.push_back({std::string(fixture.name) + " grown " + std::to_string(seed), grown});
    }
    return list;
}

// Each face is either no generator (index -1) or one side of a generator
// whose glued partner is the other side with the same index; every index
// 0 .. num_generators - 1 is used.
void expect_consistent_marks(Triangulation *manifold)
{
    std::set<int> used;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++) {
            Tetrahedron *nbr = tet->neighbor[f];
            int nf = evaluate_permutation(tet->gluing[f], f);
            GeneratorStatus status = tet->generator_status[f];
            int index = tet->generator_index[f];
            EXPECT_EQ(nbr->generator_index[nf], index);
            switch (status) {
            case generator_none:
                EXPECT_EQ(index, -1);
                EXPECT_EQ(nbr->generator_status[nf], generator_none);
                break;
            case generator_outgoing:
            case generator_incoming:
                EXPECT_GE(index, 0);
                EXPECT_LT(index, manifold->num_generators);
                used.insert(index);
                EXPECT_EQ(nbr->generator_status[nf],
                          status == generator_outgoing ? generator_incoming : generator_outgoing);
                break;
            default:
                ADD_FAILURE() << "face left unassigned";
            }
        }
    EXPECT_EQ(static_cast<int>(used.size()), manifold->num_generators);
}

// The tree: one root, every other tetrahedron reached through a face that
// carries no generator, and the flags the relative orientations across it.
void expect_spanning_tree(Triangulation *manifold)
{
    int roots = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        ASSERT_TRUE(tet->flag == right_handed || tet->flag == left_handed);
        if (tet->generator_path == -1) {
            roots++;
            EXPECT_EQ(tet->flag, right_handed);
            continue;
        }
        int f = tet->generator_path;
        EXPECT_EQ(tet->generator_status[f], generator_none);
        Tetrahedron *parent = tet->neighbor[f];
        bool flips = parity[tet->gluing[f]] == orientation_reversing;
        EXPECT_EQ(tet->flag == parent->flag, !flips);
    }
    EXPECT_EQ(roots, 1);
}

}  // namespace

TEST(ChooseGenerators, MarksPresentTheFirstHomology)
{
    for (const Fixture &fixture : fixtures)
        for (auto [name, manifold] : variants(fixture)) {
            SCOPED_TRACE(name);
            int allocations = malloc_calls();
            choose_generators(manifold, FALSE, FALSE);
            EXPECT_EQ(malloc_calls(), allocations);
            expect_consistent_marks(manifold);
            expect_spanning_tree(manifold);
            EXPECT_GE(manifold->num_generators, fixture.least_generators);
            EXPECT_LE(manifold->num_generators, manifold->num_tetrahedra + 1);
            EXPECT_EQ(group_text(marks_presentation(manifold)), first_homology_of_gluings(manifold));
            // A singular class takes part in no elimination or merge.
            for (EdgeClass *edge : all_edge_classes(manifold)) {
                if (edge->is_singular) {
                    EXPECT_EQ(edge->active_relation, TRUE);
                }
            }
            free_triangulation(manifold);
        }
}

// The Gieseking manifold's tree has one tetrahedron and leaves its two face
// pairs as generators; each generator face has all three of its edges in
// the one class, which so meets six generator faces and neither eliminates
// nor merges.
TEST(ChooseGenerators, GiesekingKeepsTwoGenerators)
{
    Triangulation *gieseking = new_gieseking();
    choose_generators(gieseking, FALSE, FALSE);
    EdgeClass *edge = edge_class_at(gieseking, 0);
    EXPECT_EQ(edge->order, 6);
    EXPECT_EQ(edge->num_incident_generators, 6);
    EXPECT_EQ(edge->active_relation, TRUE);
    EXPECT_EQ(gieseking->num_generators, 2);
    free_triangulation(gieseking);
}

// The figure-eight's two tetrahedra both have all their faces glued to the
// other, so the last one in the list is the initial tetrahedron, with best
// edge 5 (vertices 0 and 1): corner 0 at infinity, corner 1 at 0.
TEST(ChooseGenerators, InitialTetrahedronIsTheLastWithAPairGluedToOneNeighbour)
{
    Triangulation *manifold = read_fixture("F1.tri");
    set_all_tet_shapes(manifold, regular_shape);
    manifold->solution_type[complete] = manifold->solution_type[filled] = solution_geometric;
    choose_generators(manifold, TRUE, FALSE);
    Tetrahedron *initial = tet_at(manifold, 1);
    EXPECT_EQ(initial->generator_path, -1);
    EXPECT_EQ(complex_infinite(initial->corner[0]), TRUE);
    EXPECT_EQ(initial->corner[1].real, 0.0);
    EXPECT_EQ(initial->corner[1].imag, 0.0);
    free_triangulation(manifold);
}

namespace {

// (p3 - p1)(p2 - p0) / ((p2 - p1)(p3 - p0)), with p0 = infinity allowed: the
// shape at edge 01 of a right-handed tetrahedron with these corners, z for
// the tetrahedron (infinity, 0, 1, z).
C cross_ratio(const Complex p[4])
{
    C q[4];
    for (int i = 0; i < 4; i++)
        q[i] = to_std(p[i]);
    if (complex_infinite(p[0]))
        return (q[3] - q[1]) / (q[2] - q[1]);
    return (q[3] - q[1]) * (q[2] - q[0]) / ((q[2] - q[1]) * (q[3] - q[0]));
}

// x -> (a x + b) / (c x + d), infinity included.
struct Moebius {
    C a, b, c, d;
    Complex operator()(C x, bool x_infinite) const
    {
        C num = x_infinite ? a : a * x + b;
        C den = x_infinite ? c : c * x + d;
        if (std::abs(den) == 0.0)
            return Infinity;
        return from_std(num / den);
    }
};

}  // namespace

// A right-handed tetrahedron of shape z has corners (infinity, 0, 1, z) up
// to a Moebius map; a left-handed one the mirror image of those, with the
// same shape. Every missing corner is found again from the other three,
// with no corner at infinity or with each of the others there.
TEST(ChooseGenerators, FourthCornerOfMoebiusImages)
{
    const C z(0.3, 0.9);
    TetShape shape;
    set_edge_parameters(&shape, ultimate, from_std(z));
    const C standard[4] = {0.0, 0.0, 1.0, z};  // vertex 0 at infinity
    for (int m = 0; m < 4; m++)
        for (int at_infinity = -1; at_infinity < 4; at_infinity++) {
            if (at_infinity == m)
                continue;
            // A map sending the chosen vertex's corner to infinity, or one
            // that leaves no corner there.
            Moebius map = at_infinity == -1 ? Moebius{C(0.7, 0.2), C(1.0, -0.4), C(0.3, 0.5), C(-0.2, 1.1)}
                          : at_infinity == 0 ? Moebius{C(1.3, 0.4), C(-0.6, 0.2), 0.0, 1.0}
                                             : Moebius{C(0.5, -0.3), C(0.9, 0.8), 1.0, -standard[at_infinity]};
            for (Orientation orientation : {right_handed, left_handed}) {
                Complex corner[4], expected[4];
                for (int v = 0; v < 4; v++) {
                    expected[v] = map(standard[v], v == 0);
                    if (orientation == left_handed && !complex_infinite(expected[v]))
                        expected[v].imag = -expected[v].imag;
                    corner[v] = expected[v];
                }
                corner[m] = Complex{123.0, 456.0};
                compute_fourth_corner(corner, static_cast<VertexIndex>(m), orientation, shape.cwl[ultimate]);
                SCOPED_TRACE("missing " + std::to_string(m) + ", infinite " + std::to_string(at_infinity) +
                             (orientation == right_handed ? ", right" : ", left"));
                ASSERT_EQ(complex_infinite(expected[m]), FALSE);
                EXPECT_NEAR(corner[m].real, expected[m].real, known_value_tolerance);
                EXPECT_NEAR(corner[m].imag, expected[m].imag, known_value_tolerance);
            }
        }
}

// Developed from the filled shapes, every tetrahedron's corners have the
// cross ratio of its shape (its conjugate for a left-handed one): for the
// regular figure-eight, for complete structures carried through 2-3 moves,
// and with the initial tetrahedron centred on 0.
TEST(ChooseGenerators, CornersDevelopEveryTetrahedron)
{
    for (unsigned seed = 0; seed <= 4; seed++)
        for (Boolean centroid_at_origin : {FALSE, TRUE}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (centroid_at_origin ? ", centred" : ""));
            Triangulation *manifold = read_fixture(seed % 2 == 0 ? "F1.tri" : "two_regular_ideal.tri");
            set_all_tet_shapes(manifold, regular_shape);
            if (seed > 0)
                grow_by_two_to_three(manifold, 3 + static_cast<int>(seed), seed);
            manifold->solution_type[complete] = manifold->solution_type[filled] = solution_geometric;
            choose_generators(manifold, TRUE, centroid_at_origin);
            for (Tetrahedron *tet : all_tetrahedra(manifold)) {
                C expected = to_std(tet->shape[filled]->cwl[ultimate][0].rect);
                if (tet->flag == left_handed)
                    expected = std::conj(expected);
                C found = cross_ratio(tet->corner);
                EXPECT_NEAR(found.real(), expected.real(), coarse_solve_tolerance) << list_position(manifold, tet);
                EXPECT_NEAR(found.imag(), expected.imag(), coarse_solve_tolerance) << list_position(manifold, tet);
                if (tet->generator_path == -1 && centroid_at_origin) {
                    EXPECT_EQ(to_std(tet->corner[3]), -to_std(tet->corner[0]));
                    EXPECT_EQ(to_std(tet->corner[2]), -to_std(tet->corner[1]));
                    C product = to_std(tet->corner[0]) * to_std(tet->corner[1]);
                    EXPECT_NEAR(product.real(), 1.0, rounding_tolerance);
                    EXPECT_NEAR(product.imag(), 0.0, rounding_tolerance);
                }
            }
            free_triangulation(manifold);
        }
}

TEST(ChooseGenerators, Refusals)
{
    struct Case {
        const char *name;
        Triangulation *(*build)();
        Boolean compute_corners;
        const char *function;
    };
    const Case cases[] = {
        {"corners without a filled solution", [] { return read_fixture("F1.tri"); }, TRUE, "choose_generators"},
        // The orbifold solver sets the filled solution type, but no shapes.
        {"corners after an orbifold solve",
         [] {
             Triangulation *manifold = read_fixture("F1.tri");
             my_find_complete_hyperbolic_structure(manifold, FALSE);
             return manifold;
         },
         TRUE, "choose_generators"},
        // Two faces that were glued to each other, each folded onto itself
        // instead: a face glued to itself is a pair of its own, and the tree
        // leaves one generator too many.
        {"faces glued to themselves",
         [] {
             Triangulation *manifold = read_fixture("F1.tri");
             Tetrahedron *tet = tet_at(manifold, 0);
             Tetrahedron *nbr = tet->neighbor[1];
             int nbr_face = evaluate_permutation(tet->gluing[1], 1);
             glue_face(tet, 1, tet, fold_of_face(1));
             glue_face(nbr, nbr_face, nbr, fold_of_face(nbr_face));
             return manifold;
         },
         FALSE, "choose_generators"},
        {"fewer tetrahedra listed than counted",
         [] {
             Triangulation *manifold = read_fixture("F1.tri");
             manifold->num_tetrahedra = 3;
             return manifold;
         },
         FALSE, "visit_tetrahedra"},
        {"more tetrahedra listed than counted",
         [] {
             Triangulation *manifold = read_fixture("F1.tri");
             manifold->num_tetrahedra = 1;
             return manifold;
         },
         FALSE, "visit_tetrahedra"},
    };
    for (const Case &c : cases)
        expect_fatal_error([&] { choose_generators(c.build(), c.compute_corners, FALSE); }, c.function,
                           "choose_generators");
}
