// The first stage of canonization: the thresholds of concave faces and
// edges on tilts set by hand; moves the scan chooses but that refuse are
// passed over; a solved proto-canonical triangulation is left as it is, a
// 2-3 move is undone by the scan's one 3-2 move back to regular tetrahedra,
// and grown triangulations end proto-canonical with a geometric structure,
// fresh tilts, the singular locus and the cusps kept; ordersolve's solver
// form and a structure without Gram data get their tilts and solve; and a
// triangulation without a structure fails, left valid.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hand_built.h"
#include "lists.h"
#include "move_helpers.h"
#include "ordersolve_forms.h"
#include "shape_pipeline.h"
#include "test_support.h"
#include "validator.h"
#include "kernel.h"
#include "proto_canonize.h"
#include "my_hyperbolic_structure.h"
#include "o31_matrices.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "tolerances.h"

using namespace proto_canonize_steps;

namespace {

constexpr double pi = 3.141592653589793;

void set_all_tilts(Triangulation *manifold, double tilt)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++)
            tet->tilt[f] = tilt;
}

void set_all_angles(Triangulation *manifold, double angle)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int e = 0; e < 6; e++)
            tet->dihedral_angle[ultimate][e] = angle;
}

// The tilts on both sides of face f of tet.
void set_face_tilts(Tetrahedron *tet, int f, double here, double there)
{
    tet->tilt[f] = here;
    tet->neighbor[f]->tilt[evaluate_permutation(tet->gluing[f], f)] = there;
}

std::vector<double> all_tilts(Triangulation *manifold)
{
    std::vector<double> tilts;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        tilts.insert(tilts.end(), tet->tilt, tet->tilt + 4);
    return tilts;
}

// The tilts that my_tilts gives afresh, the stored ones left as they were.
std::vector<double> fresh_tilts(Triangulation *manifold)
{
    std::vector<double> stored = all_tilts(manifold);
    my_tilts(manifold);
    std::vector<double> fresh = all_tilts(manifold);
    size_t k = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++)
            tet->tilt[f] = stored[k++];
    return fresh;
}

// Round every edge class the dihedral angles sum to its cone angle.
void expect_cone_angles(Triangulation *manifold)
{
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        double sum = 0.0;
        PositionedTet start, ptet;
        set_left_edge(edge, &start);
        ptet = start;
        for (int step = 0; step < edge->order; step++) {
            sum += ptet.tet->dihedral_angle[ultimate][edge_between_faces[ptet.near_face][ptet.left_face]];
            veer_left(&ptet);
        }
        double target = edge->singular_order == 0.0 ? 0.0 : 2.0 * pi / edge->singular_order;
        EXPECT_NEAR(sum, target, coarse_solve_tolerance) << "class of order " << edge->order;
    }
}

// What result_ok promises, and what the moves must keep.
void expect_proto_canonical(Triangulation *manifold, const TriangulationBaseline &baseline,
                            const std::vector<Cusp *> &cusps)
{
    EXPECT_EQ(manifold->solution_type[complete], solution_geometric);
    EXPECT_EQ(validate_canonical_triangulation(manifold), TRUE);
    EXPECT_EQ(all_tilts(manifold), fresh_tilts(manifold));
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    EXPECT_EQ(list_vector(all_cusps(manifold)), cusps);
    expect_cone_angles(manifold);
}

Triangulation *solved(const char *fixture)
{
    Triangulation *manifold = read_fixture(fixture);
    EXPECT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric) << fixture;
    return manifold;
}

}  // namespace

TEST(ConcaveFaces, ThresholdsAreStrict)
{
    Triangulation *manifold = read_fixture("F1.tri");
    Tetrahedron *tet = tet_at(manifold, 0);
    struct Case {
        const char *name;
        double here, there;
        Boolean concave;
    };
    const Case cases[] = {
        {"sum exactly 1e-7", 1e-7, 0.0, FALSE},
        {"sum just above 1e-7", 1e-7, 1e-20, TRUE},
        {"sum 0", 0.5, -0.5, FALSE},
        {"both positive", 0.25, 0.5, TRUE},
    };
    for (const Case &c : cases) {
        set_all_tilts(manifold, -1.0);
        set_face_tilts(tet, 2, c.here, c.there);
        EXPECT_EQ(sum_of_tilts(tet, 2), c.here + c.there) << c.name;
        EXPECT_EQ(concave_face(tet, 2), c.concave) << c.name;
        Tetrahedron *nbr = tet->neighbor[2];
        EXPECT_EQ(concave_face(nbr, evaluate_permutation(tet->gluing[2], 2)), c.concave) << c.name;
        EXPECT_EQ(validate_canonical_triangulation(manifold), c.concave ? FALSE : TRUE) << c.name;
    }

    // The edge test reads the first face at the class's incident edge only.
    EdgeClass *edge = edge_class_at(manifold, 0);
    Tetrahedron *incident = edge->incident_tet;
    int first = one_face_at_edge[edge->incident_edge_index];
    int second = other_face_at_edge[edge->incident_edge_index];
    const Case edge_cases[] = {
        {"sum exactly -1e-7", -1e-7, 0.0, FALSE},
        {"sum just above -1e-7", -1e-7, 1e-20, TRUE},
        {"sum 0", 0.5, -0.5, TRUE},
    };
    for (const Case &c : edge_cases) {
        set_all_tilts(manifold, -1.0);
        set_face_tilts(incident, first, c.here, c.there);
        EXPECT_EQ(concave_edge(edge), c.concave) << c.name;
    }
    set_all_tilts(manifold, -1.0);
    set_face_tilts(incident, second, 1.0, 1.0);
    EXPECT_EQ(concave_edge(edge), FALSE);
    free_triangulation(manifold);
}

namespace {

// One tetrahedron, faces 0-1 and 2-3 paired: two classes of order 3, each
// going three times round the same tetrahedron, so no 2-3 or 3-2 move
// applies anywhere.
Triangulation *one_tetrahedron_round_two_classes()
{
    Triangulation *manifold = new_unglued_triangulation(1);
    Tetrahedron *tet = tet_at(manifold, 0);
    glue_face(tet, 0, tet, permutation_of("1302"));
    glue_face(tet, 2, tet, permutation_of("1230"));
    build_classes_and_cusps(manifold);
    return manifold;
}

// The figure-eight with face `face` of tet `tet_index`, and the face it was
// glued to, each folded onto itself.
Triangulation *figure_eight_with_folded_faces(int tet_index, int face)
{
    Triangulation *manifold = read_fixture("F1.tri");
    Tetrahedron *tet = tet_at(manifold, tet_index);
    Tetrahedron *nbr = tet->neighbor[face];
    int nbr_face = evaluate_permutation(tet->gluing[face], face);
    glue_face(tet, face, tet, fold_of_face(face));
    glue_face(nbr, nbr_face, nbr, fold_of_face(nbr_face));
    return manifold;
}

}  // namespace

// A concave face where the scan would move but the move refuses: no move
// there, the scan goes on, and with nothing else concave it ends without a
// move and without a change. Small angles choose the 2-3 move, large ones
// (sums above pi) the 3-2 move at a class of order 3 on the face.
TEST(CanonizingMove, RefusedMovesArePassedOver)
{
    struct Case {
        const char *name;
        Triangulation *(*build)();
        int tet, face;  // the concave face
    };
    const Case cases[] = {
        {"classes of order 3 round one tetrahedron", one_tetrahedron_round_two_classes, 0, 0},
        {"the concave face glued to itself", [] { return figure_eight_with_folded_faces(0, 1); }, 0, 1},
        {"an outer face of the move glued to itself", [] { return figure_eight_with_folded_faces(0, 1); }, 0, 0},
    };
    for (const Case &c : cases)
        for (double angle : {0.1, 3.0}) {
            SCOPED_TRACE(std::string(c.name) + (angle > 1.0 ? ", large angles" : ", small angles"));
            Triangulation *manifold = c.build();
            set_all_angles(manifold, angle);
            set_all_tilts(manifold, -1.0);
            Tetrahedron *tet = tet_at(manifold, c.tet);
            set_face_tilts(tet, c.face, 0.5, 0.5);
            ASSERT_EQ(concave_face(tet, c.face), TRUE);
            std::string before = gluing_fingerprint(manifold);
            int allocations = malloc_calls();
            ChildResult child = run_in_child([&] { EXPECT_EQ(attempt_canonizing_move(manifold), FALSE); });
            EXPECT_EQ(child.exit_status, 0);
            EXPECT_EQ(child.err, "");
            EXPECT_EQ(attempt_canonizing_move(manifold), FALSE);
            EXPECT_EQ(gluing_fingerprint(manifold), before);
            EXPECT_EQ(malloc_calls(), allocations);
            free_triangulation(manifold);
        }
}

// The orbifold solver's structures on these are proto-canonical: every face
// sum is negative, and proto_canonize returns at once, without a move or a
// random draw.
TEST(ProtoCanonize, ProtoCanonicalTriangulationIsLeftAsItIs)
{
    for (const char *fixture : {"F1.tri", "two_regular_ideal.tri", "F1L.tri", "folded_tetrahedron.tri", "OCT2"}) {
        SCOPED_TRACE(fixture);
        Triangulation *manifold;
        if (std::string(fixture) == "OCT2") {
            manifold = read_triangulation_text(oct2_text);
            ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
        } else {
            manifold = solved(fixture);
        }
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            for (FaceIndex f = 0; f < 4; f++)
                EXPECT_LT(sum_of_tilts(tet, f), 0.0);
        std::string before = gluing_fingerprint(manifold);
        std::vector<double> tilts = all_tilts(manifold);
        FuncResult result = result_failed;
        EXPECT_EQ(count_rand_draws([&] { result = proto_canonize(manifold); }), 0);
        EXPECT_EQ(result, result_ok);
        EXPECT_EQ(gluing_fingerprint(manifold), before);
        EXPECT_EQ(all_tilts(manifold), tilts);
        free_triangulation(manifold);
    }
}

// A 2-3 move on the two regular ideal tetrahedra, the shapes kept or solved
// anew, leaves three concave inner faces; the scan's one 3-2 move brings
// back two tetrahedra, every dihedral angle pi/3 again.
TEST(ProtoCanonize, UndoesOneTwoToThreeMove)
{
    for (const char *fixture : {"F1.tri", "two_regular_ideal.tri"})
        for (bool solve_again : {false, true}) {
            SCOPED_TRACE(std::string(fixture) + (solve_again ? ", solved again" : ", shapes kept"));
            Triangulation *manifold = solved(fixture);
            TriangulationBaseline baseline = take_baseline(manifold);
            std::vector<Cusp *> cusps = list_vector(all_cusps(manifold));
            ASSERT_EQ(two_to_three(tet_at(manifold, 0), 0, &manifold->num_tetrahedra, TRUE), result_ok);
            if (solve_again) {
                ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
            } else {
                my_tilts(manifold);
            }
            int concave = 0;
            for (Tetrahedron *tet : all_tetrahedra(manifold))
                for (FaceIndex f = 0; f < 4; f++)
                    concave += concave_face(tet, f);
            EXPECT_EQ(concave, 6);  // three faces, each seen from both sides

            FuncResult result = result_failed;
            EXPECT_EQ(count_rand_draws([&] { result = proto_canonize(manifold); }), 0);
            EXPECT_EQ(result, result_ok);
            EXPECT_EQ(manifold->num_tetrahedra, 2);
            expect_proto_canonical(manifold, baseline, cusps);
            for (Tetrahedron *tet : all_tetrahedra(manifold))
                for (int e = 0; e < 6; e++)
                    EXPECT_NEAR(tet->dihedral_angle[ultimate][e], pi / 3.0, coarse_solve_tolerance);
            free_triangulation(manifold);
        }
}

// Grown by 2-3 moves and solved: a few moves are undone by the scan alone;
// after many, the solver finds no structure from its fresh start and the
// randomization takes over. Either way the end is proto-canonical with the
// cone angles of every class, the singular ones too.
TEST(ProtoCanonize, GrownTriangulationsEndProtoCanonical)
{
    for (const char *fixture : {"F1.tri", "two_regular_ideal.tri", "F1L.tri"})
        for (int moves : {2, 10})
            for (unsigned seed = 1; seed <= 3; seed++) {
                SCOPED_TRACE(std::string(fixture) + " " + std::to_string(moves) + " moves, seed " +
                             std::to_string(seed));
                Triangulation *manifold = read_fixture(fixture);
                TriangulationBaseline baseline = take_baseline(manifold);
                std::vector<Cusp *> cusps = list_vector(all_cusps(manifold));
                grow_by_two_to_three(manifold, moves, seed);
                SolutionType type = my_find_complete_hyperbolic_structure(manifold, FALSE);
                FuncResult result = result_failed;
                int draws = count_rand_draws([&] { result = proto_canonize(manifold); });
                EXPECT_EQ(result, result_ok);
                if (type == solution_geometric) {
                    EXPECT_EQ(draws, 0);
                }
                expect_proto_canonical(manifold, baseline, cusps);
                free_triangulation(manifold);
            }
}

// ordersolve's solver leaves the tilts as they were: -1e17 after reading.
// proto_canonize computes them itself, on entry and after its own solves.
TEST(ProtoCanonize, OrdersolveFormsGetTilts)
{
    FormsScope scope(&ordersolve_forms);
    for (bool move_first : {false, true}) {
        Triangulation *manifold = solved("two_regular_ideal.tri");
        EXPECT_EQ(all_tilts(manifold)[0], -1e17);
        TriangulationBaseline baseline = take_baseline(manifold);
        std::vector<Cusp *> cusps = list_vector(all_cusps(manifold));
        if (move_first) {
            ASSERT_EQ(two_to_three(tet_at(manifold, 1), 2, &manifold->num_tetrahedra, TRUE), result_ok);
        }
        EXPECT_EQ(proto_canonize(manifold), result_ok);
        for (double tilt : all_tilts(manifold))
            EXPECT_NE(tilt, -1e17);
        expect_proto_canonical(manifold, baseline, cusps);
        free_triangulation(manifold);
    }
    for (unsigned seed = 1; seed <= 2; seed++) {
        Triangulation *manifold = read_fixture("F1.tri");
        TriangulationBaseline baseline = take_baseline(manifold);
        std::vector<Cusp *> cusps = list_vector(all_cusps(manifold));
        grow_by_two_to_three(manifold, 10, seed);
        EXPECT_EQ(proto_canonize(manifold), result_ok);
        expect_proto_canonical(manifold, baseline, cusps);
        free_triangulation(manifold);
    }
}

// A geometric solution type that the shape-parameter solver set, with no
// Gram data behind it: the tilts of a zero Gram matrix would all be 0 and
// nothing concave. The structure is solved first.
TEST(ProtoCanonize, StructureWithoutGramDataIsSolvedFirst)
{
    Triangulation *manifold = read_fixture("two_regular_ideal.tri");
    ASSERT_EQ(two_to_three(tet_at(manifold, 0), 0, &manifold->num_tetrahedra, FALSE), result_ok);
    manifold->solution_type[complete] = manifold->solution_type[filled] = solution_geometric;
    TriangulationBaseline baseline = take_baseline(manifold);
    std::vector<Cusp *> cusps = list_vector(all_cusps(manifold));
    EXPECT_EQ(proto_canonize(manifold), result_ok);
    EXPECT_EQ(manifold->num_tetrahedra, 2);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        EXPECT_LT(gl4R_determinant(tet->Gram_matrix), 0.0);
    expect_proto_canonical(manifold, baseline, cusps);
    free_triangulation(manifold);
}

// No hyperbolic structure: after 64 randomizations and solves, result_failed
// with a valid triangulation; the randomizations are the only draws.
TEST(ProtoCanonize, WithoutStructureFailsLeavingAValidTriangulation)
{
    for (const char *fixture : {"folded_nonsingular.tri", "F2L.tri"}) {
        SCOPED_TRACE(fixture);
        Triangulation *manifold = read_fixture(fixture);
        TriangulationBaseline baseline = take_baseline(manifold);
        int randomization_draws = count_rand_draws([&] {
            Triangulation *copy;
            copy_triangulation(manifold, &copy);
            for (int k = 0; k < 64; k++)
                randomize_triangulation(copy);
            free_triangulation(copy);
        });
        FuncResult result = result_ok;
        EXPECT_EQ(count_rand_draws([&] { result = proto_canonize(manifold); }), randomization_draws);
        EXPECT_EQ(result, result_failed);
        EXPECT_EQ(invariant_faults(manifold, baseline), "");
        EXPECT_NE(manifold->solution_type[complete], solution_geometric);
        free_triangulation(manifold);
    }
}
