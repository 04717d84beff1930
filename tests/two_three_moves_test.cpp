// The 2-3 and 3-2 moves: every move on the fixtures keeps the invariants,
// the new records stand where the contract puts them, a 2-3 move undone by a
// 3-2 move gives the same combinatorics back, the peripheral-curve counts
// follow the sheet and flow rules, and refusals change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "dedup_forms.h"
#include "hand_built.h"
#include "lists.h"
#include "move_helpers.h"
#include "test_support.h"
#include "validator.h"
#include "kernel.h"
#include "isometry_cusped.h"
#include "simplify_triangulation.h"
#include "tet_shapes.h"
#include "triangulations.h"
#include "tolerances.h"

namespace {

// Three new tetrahedra stand where tet0 stood, tet1 is gone, and every other
// tetrahedron keeps its place in the list; new_tets gets the three.
void expect_new_tetrahedra_where_tet0_stood(const std::vector<Tetrahedron *> &tets, Tetrahedron *tet0,
                                            Tetrahedron *tet1, Triangulation *m, std::vector<Tetrahedron *> *new_tets)
{
    std::vector<Tetrahedron *> after = list_vector(all_tetrahedra(m));
    ASSERT_EQ(after.size(), tets.size() + 1);
    std::vector<Tetrahedron *> expected_rest;
    for (Tetrahedron *t : tets)
        if (t != tet0 && t != tet1)
            expected_rest.push_back(t);
    int at = std::find(tets.begin(), tets.end(), tet0) - tets.begin();
    at -= std::count(tets.begin(), tets.begin() + at, tet1);
    new_tets->assign(after.begin() + at, after.begin() + at + 3);
    std::vector<Tetrahedron *> rest = after;
    rest.erase(rest.begin() + at, rest.begin() + at + 3);
    EXPECT_EQ(rest, expected_rest);
    for (Tetrahedron *t : *new_tets)
        EXPECT_EQ(std::count(tets.begin(), tets.end(), t), 0);
}

// The new class of order 3 stands just before tet0's old edge 0 class, is
// last held at the third new tetrahedron's edge 5, and the three new
// tetrahedra go round it, glued by 0132 across faces 2 and 3.
void expect_new_class_round_the_new_tetrahedra(const std::vector<EdgeClass *> &edges, EdgeClass *class0,
                                               const std::vector<Tetrahedron *> &new_tets, Triangulation *m)
{
    std::vector<EdgeClass *> edges_after = list_vector(all_edge_classes(m));
    ASSERT_EQ(edges_after.size(), edges.size() + 1);
    auto old_at = std::find(edges_after.begin(), edges_after.end(), class0);
    ASSERT_NE(old_at, edges_after.begin());
    EdgeClass *new_class = *(old_at - 1);
    EXPECT_EQ(std::count(edges.begin(), edges.end(), new_class), 0);
    edges_after.erase(old_at - 1);
    EXPECT_EQ(edges_after, edges);
    EXPECT_EQ(new_class->order, 3);
    EXPECT_EQ(new_class->is_singular, FALSE);
    EXPECT_EQ(new_class->singular_index, -1);
    EXPECT_EQ(new_class->singular_order, 1.0);
    EXPECT_EQ(new_class->incident_tet, new_tets[2]);
    EXPECT_EQ(new_class->incident_edge_index, 5);
    for (int i = 0; i < 3; i++) {
        Tetrahedron *t = new_tets[i];
        EXPECT_EQ(t->edge_class[5], new_class);
        EXPECT_EQ(t->neighbor[2], new_tets[(i + 1) % 3]);
        EXPECT_EQ(t->gluing[2], 0xB4);
        EXPECT_EQ(t->gluing[3], 0xB4);
    }
}

// Every 2-3 move on every fixture, from every tetrahedron and face: refused
// without change where the face is glued to its own tetrahedron, made
// otherwise, with the new records where the contract puts them.
TEST(TwoToThree, EveryMoveOnTheFixturesKeepsTheInvariantsAndTheListOrder)
{
    for_each_move_site({"F1.tri", "F1L.tri", "F2L.tri", "g7.tri"}, [](MoveSite &site) {
        Triangulation *m = site.manifold;
        int n = m->num_tetrahedra;
        std::vector<Tetrahedron *> tets = list_vector(all_tetrahedra(m));
        std::vector<EdgeClass *> edges = list_vector(all_edge_classes(m));
        Tetrahedron *tet0 = tets[site.tet];
        Tetrahedron *tet1 = tet0->neighbor[site.face];
        EdgeClass *class0 = tet0->edge_class[0];
        std::string fingerprint = gluing_fingerprint(m);
        std::string summary = edge_list_summary(m);

        FuncResult result = two_to_three(tet0, static_cast<FaceIndex>(site.face), &m->num_tetrahedra, FALSE);
        EXPECT_EQ(invariant_faults(m, site.baseline), "");
        if (tet1 == tet0) {
            EXPECT_EQ(result, result_failed);
            EXPECT_EQ(gluing_fingerprint(m), fingerprint);
            EXPECT_EQ(edge_list_summary(m), summary);
            EXPECT_EQ(m->num_tetrahedra, n);
            return;
        }
        ASSERT_EQ(result, result_ok);
        EXPECT_EQ(m->num_tetrahedra, n + 1);
        std::vector<Tetrahedron *> new_tets;
        expect_new_tetrahedra_where_tet0_stood(tets, tet0, tet1, m, &new_tets);
        if (new_tets.size() == 3)
            expect_new_class_round_the_new_tetrahedra(edges, class0, new_tets, m);
    });
}

// 2-3 then 3-2 on the new class: the same triangulation up to relabelling,
// with the two new tetrahedra where the class's incident tetrahedron stood.
TEST(TwoToThree, UndoneByThreeToTwoOnItsNewClass)
{
    for_each_move_site({"F1.tri", "F1L.tri", "g7.tri"}, [](MoveSite &site) {
        Triangulation *m = site.manifold;
        int n = m->num_tetrahedra;
        Triangulation *original = read_site_fixture(site);
        Tetrahedron *tet0 = get_tet(m, site.tet);
        EdgeClass *class0 = tet0->edge_class[0];
        ASSERT_EQ(two_to_three(tet0, static_cast<FaceIndex>(site.face), &m->num_tetrahedra, FALSE), result_ok);
        EdgeClass *new_class = class0->prev;
        EdgeClass *before_new = new_class->prev;
        int incident_at = list_position(m, new_class->incident_tet);
        std::vector<Tetrahedron *> tets = list_vector(all_tetrahedra(m));

        EdgeClass *where_to_resume = nullptr;
        ASSERT_EQ(three_to_two(new_class, &where_to_resume, &m->num_tetrahedra, FALSE), result_ok);
        EXPECT_EQ(invariant_faults(m, site.baseline), "");
        EXPECT_EQ(m->num_tetrahedra, n);
        EXPECT_EQ(where_to_resume, before_new);
        if (before_new == &m->edge_list_begin) {
            EXPECT_EQ(list_position(m, where_to_resume), at_begin_sentinel);
        }
        EXPECT_EQ(edge_list_summary(m), edge_list_summary(original));
        EXPECT_EQ(same_triangulation(original, m), TRUE);
        free_triangulation(original);
        // The other two old tetrahedra are gone.
        std::vector<Tetrahedron *> after = list_vector(all_tetrahedra(m));
        int removed_before = 0;
        for (int p = 0; p < incident_at; p++)
            if (std::count(after.begin(), after.end(), tets[p]) == 0)
                removed_before++;
        int at = incident_at - removed_before;
        EXPECT_EQ(std::count(tets.begin(), tets.end(), after[at]), 0);
        EXPECT_EQ(std::count(tets.begin(), tets.end(), after[at + 1]), 0);
        EXPECT_EQ(after[at]->neighbor[2], after[at + 1]);
        EXPECT_EQ(after[at + 1]->neighbor[3], after[at]);
    });
}

// The first class in the list removed: where_to_resume is the begin sentinel.
TEST(ThreeToTwo, ResumesFromTheBeginSentinelWhenTheFirstClassGoes)
{
    Triangulation *m = read_fixture("F1.tri");
    ASSERT_EQ(two_to_three(get_tet(m, 0), 0, &m->num_tetrahedra, FALSE), result_ok);
    EdgeClass *first = m->edge_list_begin.next;
    ASSERT_EQ(first->order, 3);
    EdgeClass *where_to_resume = nullptr;
    ASSERT_EQ(three_to_two(first, &where_to_resume, &m->num_tetrahedra, FALSE), result_ok);
    EXPECT_EQ(where_to_resume, &m->edge_list_begin);
    free_triangulation(m);
}

// Curve loops round every edge, through a 2-3 move and the 3-2 move that
// undoes it: the counts stay consistent across every face.
TEST(TwoToThree, CarriesConsistentCurveCounts)
{
    for_each_move_site({"F1.tri", "g7.tri"}, [](MoveSite &site) {
        Triangulation *m = site.manifold;
        add_loops_round_every_edge(m);
        ASSERT_EQ(invariant_faults(m, site.baseline), "");
        Tetrahedron *tet0 = get_tet(m, site.tet);
        EdgeClass *class0 = tet0->edge_class[0];
        ASSERT_EQ(two_to_three(tet0, static_cast<FaceIndex>(site.face), &m->num_tetrahedra, FALSE), result_ok);
        EXPECT_EQ(invariant_faults(m, site.baseline), "");
        EdgeClass *where_to_resume;
        ASSERT_EQ(three_to_two(class0->prev, &where_to_resume, &m->num_tetrahedra, FALSE), result_ok);
        EXPECT_EQ(invariant_faults(m, site.baseline), "");
    });
}

// Outer counts 3, -1, -2 at the apex of the three new tetrahedra.
TEST(TwoToThree, FlowRuleOnTheInnerSidesAtAnApex)
{
    Triangulation *m = read_fixture("F1.tri");
    Tetrahedron *tet0 = get_tet(m, 0);
    // The move's labelling for face 0: v[0] = (1, 3, 2, 0).
    const int v0[4] = {1, 3, 2, 0};
    Tetrahedron *tet1 = tet0->neighbor[0];
    Permutation g = tet0->gluing[0];
    ASSERT_EQ(parity[g], 1);
    const int outer[3] = {3, -1, -2};
    for (int i = 0; i < 3; i++)
        for (int h = 0; h < 2; h++)
            tet1->curve[M][h][evaluate_permutation(g, v0[3])][evaluate_permutation(g, v0[i])] = outer[i];
    ASSERT_EQ(two_to_three(tet0, 0, &m->num_tetrahedra, FALSE), result_ok);
    const int expected[3][2] = {{-1, -2}, {0, 1}, {2, 0}};
    for (int i = 0; i < 3; i++) {
        Tetrahedron *t = get_tet(m, i);
        for (int h = 0; h < 2; h++) {
            EXPECT_EQ(t->curve[M][h][0][1], outer[i]);
            EXPECT_EQ(t->curve[M][h][0][2], expected[i][0]) << "new tet " << i;
            EXPECT_EQ(t->curve[M][h][0][3], expected[i][1]) << "new tet " << i;
            EXPECT_EQ(t->curve[M][h][0][1] + t->curve[M][h][0][2] + t->curve[M][h][0][3], 0);
        }
    }
    free_triangulation(m);
}

// A refusal must leave every record as it was.
void expect_unchanged(Triangulation *m, const std::string &fingerprint, const std::string &summary, int n)
{
    EXPECT_EQ(gluing_fingerprint(m), fingerprint);
    EXPECT_EQ(edge_list_summary(m), summary);
    EXPECT_EQ(m->num_tetrahedra, n);
}

// A face glued to itself (by a transposition of two of its vertices) among
// the pair's outer faces: the regluing would leave a new tetrahedron pointing
// at a released one, so the move is refused.
TEST(TwoToThree, RefusesAnOuterFaceGluedToItself)
{
    Triangulation *m = read_fixture("F1.tri");
    Tetrahedron *tet0 = get_tet(m, 0);
    Tetrahedron *saved_nbr = tet0->neighbor[1];
    Permutation saved_gluing = tet0->gluing[1];
    tet0->neighbor[1] = tet0;
    tet0->gluing[1] = permutation_of("2103");
    std::string fingerprint = gluing_fingerprint(m);
    std::string summary = edge_list_summary(m);
    int allocations = malloc_calls();
    EXPECT_EQ(two_to_three(tet0, 0, &m->num_tetrahedra, FALSE), result_failed);
    EXPECT_EQ(malloc_calls(), allocations);
    expect_unchanged(m, fingerprint, summary, 2);
    tet0->neighbor[1] = saved_nbr;
    tet0->gluing[1] = saved_gluing;
    free_triangulation(m);
}

TEST(ThreeToTwo, RefusesAnOuterFaceGluedToItself)
{
    Triangulation *m = read_fixture("F1.tri");
    ASSERT_EQ(two_to_three(get_tet(m, 0), 0, &m->num_tetrahedra, FALSE), result_ok);
    EdgeClass *edge = m->edge_list_begin.next;
    ASSERT_EQ(edge->order, 3);
    Tetrahedron *tet = edge->incident_tet;
    FaceIndex outer = one_vertex_at_edge[edge->incident_edge_index];
    Tetrahedron *saved_nbr = tet->neighbor[outer];
    Permutation saved_gluing = tet->gluing[outer];
    tet->neighbor[outer] = tet;
    tet->gluing[outer] = fold_of_face(outer);
    std::string fingerprint = gluing_fingerprint(m);
    std::string summary = edge_list_summary(m);
    EdgeClass *where_to_resume = nullptr;
    EXPECT_EQ(three_to_two(edge, &where_to_resume, &m->num_tetrahedra, FALSE), result_failed);
    expect_unchanged(m, fingerprint, summary, 3);
    EXPECT_EQ(where_to_resume, nullptr);
    tet->neighbor[outer] = saved_nbr;
    tet->gluing[outer] = saved_gluing;
    free_triangulation(m);
}

TEST(ThreeToTwo, RefusesASingularClassEvenInThreeDistinctTetrahedra)
{
    Triangulation *m = read_fixture("F1.tri");
    ASSERT_EQ(two_to_three(get_tet(m, 0), 0, &m->num_tetrahedra, FALSE), result_ok);
    EdgeClass *edge = m->edge_list_begin.next;
    ASSERT_EQ(edge->order, 3);
    edge->is_singular = TRUE;
    edge->singular_index = 0;
    edge->singular_order = 2.0;
    std::string fingerprint = gluing_fingerprint(m);
    std::string summary = edge_list_summary(m);
    EdgeClass *where_to_resume = nullptr;
    EXPECT_EQ(three_to_two(edge, &where_to_resume, &m->num_tetrahedra, FALSE), result_failed);
    expect_unchanged(m, fingerprint, summary, 3);
    free_triangulation(m);
}

// One tetrahedron, faces 0-1 and 2-3 paired: two classes of order 3, each
// going three times round the same tetrahedron.
TEST(ThreeToTwo, RefusesRepeatedTetrahedra)
{
    Triangulation *m = new_unglued_triangulation(1);
    Tetrahedron *tet = tet_at(m, 0);
    glue_face(tet, 0, tet, permutation_of("1302"));
    glue_face(tet, 2, tet, permutation_of("1230"));
    build_classes_and_cusps(m);
    ASSERT_EQ(edge_list_summary(m), "3 3");
    TriangulationBaseline base = take_baseline(m);
    std::string fingerprint = gluing_fingerprint(m);
    for (EdgeClass *edge : all_edge_classes(m)) {
        EdgeClass *where_to_resume = nullptr;
        EXPECT_EQ(three_to_two(edge, &where_to_resume, &m->num_tetrahedra, FALSE), result_failed);
    }
    expect_unchanged(m, fingerprint, "3 3", 1);
    EXPECT_EQ(invariant_faults(m, base), "");
    free_triangulation(m);
}

TEST(ThreeToTwo, ClassOfAnotherOrderIsFatal)
{
    ChildResult child = run_in_child([] {
        Triangulation *m = read_triangulation_text(file_contents(test_data_path("F1.tri")));
        EdgeClass *where_to_resume;
        three_to_two(m->edge_list_begin.next, &where_to_resume, &m->num_tetrahedra, FALSE);
    });
    EXPECT_EQ(child.exit_status, 1);
    EXPECT_EQ(child.err, "A fatal error has occurred in the function 1three_to_two() in the file simplify_triangulation.\n");
}

TEST(ThreeToTwo, CanonizationRecordIsFatal)
{
    ChildResult child = run_in_child([] {
        Triangulation *m = read_triangulation_text(file_contents(test_data_path("F1.tri")));
        two_to_three(get_tet(m, 0), 0, &m->num_tetrahedra, FALSE);
        EdgeClass *edge = m->edge_list_begin.next;
        edge->incident_tet->canonize_info = my_new<CanonizeInfo>(1);
        EdgeClass *where_to_resume;
        three_to_two(edge, &where_to_resume, &m->num_tetrahedra, FALSE);
    });
    EXPECT_EQ(child.exit_status, 1);
    EXPECT_EQ(child.err, "A fatal error has occurred in the function three_to_two() in the file simplify_triangulation.\n");
}

// Canonization records: outer faces keep the statuses of the faces they
// replace, inner faces are inside the coned cell.
TEST(TwoToThree, HandsOnCanonizationRecords)
{
    Triangulation *m = read_fixture("F1.tri");
    Tetrahedron *tet[2] = {get_tet(m, 0), get_tet(m, 1)};
    const FaceStatus status[2][4] = {{opaque_face, transparent_face, opaque_face, transparent_face},
                                     {transparent_face, opaque_face, opaque_face, transparent_face}};
    for (int k = 0; k < 2; k++) {
        tet[k]->canonize_info = my_new<CanonizeInfo>(1);
        tet[k]->canonize_info->part_of_coned_cell = FALSE;
        for (int f = 0; f < 4; f++)
            tet[k]->canonize_info->face_status[f] = status[k][f];
    }
    ASSERT_EQ(tet[0]->neighbor[0], tet[1]);
    Permutation g = tet[0]->gluing[0];
    const int v0[4] = {1, 3, 2, 0};  // the move's labelling of tet0 for face 0
    int allocations = malloc_calls();
    ASSERT_EQ(two_to_three(tet[0], 0, &m->num_tetrahedra, FALSE), result_ok);
    // Three tetrahedra with records and one class made, two with records freed.
    EXPECT_EQ(malloc_calls(), allocations + 3);
    for (int i = 0; i < 3; i++) {
        CanonizeInfo *info = get_tet(m, i)->canonize_info;
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->part_of_coned_cell, TRUE);
        EXPECT_EQ(info->face_status[0], status[0][v0[i]]);
        EXPECT_EQ(info->face_status[1], status[1][evaluate_permutation(g, v0[i])]);
        EXPECT_EQ(info->face_status[2], inside_coned_cell);
        EXPECT_EQ(info->face_status[3], inside_coned_cell);
    }
    free_triangulation(m);
}

// keep_shapes: the new class's inner product from the Gram data of the pair,
// slot 0 only, and the new tetrahedra's Gram data rebuilt. Every vertex has
// inner product 0.5 and every edge -1, so the Gram matrix is 1.5 I - J with
// determinant -8.4375, diagonal cofactors -3.375 and off-diagonal ones 2.25;
// the new inner product is (8.4375 + 3 x 2.25) / -3.375 = -4.5.
TEST(TwoToThree, KeepShapesComputesTheNewInnerProduct)
{
    for (const KernelForms *forms : {&shared_forms, &dedup_forms}) {
        FormsScope scope(forms);
        Triangulation *m = read_fixture("F1.tri");
        for (Tetrahedron *t : all_tetrahedra(m))
            update_tet_angles(t);
        EXPECT_NEAR(get_tet(m, 0)->orientation_parameter[0], std::sqrt(8.4375), known_value_tolerance);
        EdgeClass *class0 = get_tet(m, 0)->edge_class[0];
        ASSERT_EQ(two_to_three(get_tet(m, 0), 0, &m->num_tetrahedra, TRUE), result_ok);
        EdgeClass *new_class = class0->prev;
        if (forms == &shared_forms) {
            EXPECT_NEAR(new_class->inner_product[0], -4.5, known_value_tolerance);
            EXPECT_DOUBLE_EQ(get_tet(m, 0)->Gram_matrix[0][1], new_class->inner_product[0]);
        } else {
            EXPECT_EQ(new_class->inner_product[0], -1.0);
            EXPECT_EQ(get_tet(m, 0)->orientation_parameter[0], 100.0);
        }
        EXPECT_EQ(new_class->inner_product[1], -1.0);
        free_triangulation(m);
    }
}

// Shapes given to every tetrahedron: each status and iterate its own
// non-degenerate, non-isosceles triangle of angles, all below pi/2, so that a
// sum of two arguments never leaves the range normalize_angle keeps.
void give_every_tetrahedron_shapes(Triangulation *m)
{
    int k = 0;
    for (Tetrahedron *t : all_tetrahedra(m)) {
        for (int s = complete; s <= filled; s++) {
            t->shape[s] = my_new<TetShape>(1);
            for (int it = ultimate; it <= penultimate; it++) {
                double a0 = 1.0 + 0.04 * ((k + 2 * s + it) % 5);
                double a1 = 1.05 - 0.03 * ((3 * k + s) % 4);
                double a2 = M_PI - a0 - a1;
                double modulus = std::sin(a2) / std::sin(a1);
                ComplexWithLog *cwl = t->shape[s]->cwl[it];
                cwl[0].rect = {modulus * std::cos(a0), modulus * std::sin(a0)};
                cwl[0].log = {std::log(modulus), a0};
                compute_cwl(cwl, 0);
            }
        }
        k++;
    }
}

// For each class, status and iterate: the sum over the class's tetrahedron
// edges of the edge's logarithm, its real part negated where the edge runs
// against the class. A move that carries the shapes correctly keeps every
// surviving class's sums, and a class it makes sums to 2 pi i.
using ClassSums = std::map<const EdgeClass *, std::array<Complex, 4>>;

ClassSums class_sums(Triangulation *m)
{
    ClassSums sums;
    for (EdgeClass *edge : all_edge_classes(m))
        sums[edge].fill({0.0, 0.0});
    for (Tetrahedron *t : all_tetrahedra(m))
        for (int e = 0; e < 6; e++)
            for (int s = complete; s <= filled; s++)
                for (int it = ultimate; it <= penultimate; it++) {
                    Complex log = t->shape[s]->cwl[it][edge3[e]].log;
                    if (t->edge_orientation[e] == left_handed)
                        log.real = -log.real;
                    Complex &sum = sums[t->edge_class[e]][2 * s + it];
                    sum.real += log.real;
                    sum.imag += log.imag;
                }
    return sums;
}

void expect_sums(const ClassSums &sums, const EdgeClass *edge, const std::array<Complex, 4> &expected,
                 const char *what)
{
    for (int j = 0; j < 4; j++) {
        EXPECT_NEAR(sums.at(edge)[j].real, expected[j].real, known_value_tolerance) << what << " slot " << j;
        EXPECT_NEAR(sums.at(edge)[j].imag, expected[j].imag, known_value_tolerance) << what << " slot " << j;
    }
}

const std::array<Complex, 4> full_turn = {{{0, 2 * M_PI}, {0, 2 * M_PI}, {0, 2 * M_PI}, {0, 2 * M_PI}}};

// Every tetrahedron's three parameters belong together: arguments summing to
// pi, moduli to 1, in each status and iterate.
void expect_parameters_belong_together(Triangulation *m)
{
    for (Tetrahedron *t : all_tetrahedra(m))
        for (int s = complete; s <= filled; s++)
            for (int it = ultimate; it <= penultimate; it++) {
                ComplexWithLog *cwl = t->shape[s]->cwl[it];
                EXPECT_NEAR(cwl[0].log.imag + cwl[1].log.imag + cwl[2].log.imag, M_PI, known_value_tolerance);
                EXPECT_NEAR(cwl[0].log.real + cwl[1].log.real + cwl[2].log.real, 0.0, known_value_tolerance);
            }
}

// Shapes through a 2-3 move and the 3-2 move that undoes it, on every
// tetrahedron and face of the fixtures, orientable and not: the new edge's
// parameter is the sum of the two it replaces, the other two follow from it,
// and every class keeps the angle and modulus sums it had.
TEST(TwoToThree, CarriesShapesSoThatEveryClassKeepsItsSums)
{
    for_each_move_site({"F1.tri", "F1L.tri", "g7.tri"}, [](MoveSite &site) {
        Triangulation *m = site.manifold;
        give_every_tetrahedron_shapes(m);
        ClassSums before = class_sums(m);
        Tetrahedron *tet0 = get_tet(m, site.tet);
        EdgeClass *class0 = tet0->edge_class[0];
        ASSERT_EQ(two_to_three(tet0, static_cast<FaceIndex>(site.face), &m->num_tetrahedra, FALSE), result_ok);
        EXPECT_EQ(invariant_faults(m, site.baseline), "");
        EdgeClass *new_class = class0->prev;
        ClassSums after = class_sums(m);
        ASSERT_EQ(after.size(), before.size() + 1);
        for (const auto &[edge, sums] : before)
            expect_sums(after, edge, sums, "after the 2-3 move");
        expect_sums(after, new_class, full_turn, "the new class");
        expect_parameters_belong_together(m);

        EdgeClass *where_to_resume = nullptr;
        ASSERT_EQ(three_to_two(new_class, &where_to_resume, &m->num_tetrahedra, FALSE), result_ok);
        EXPECT_EQ(invariant_faults(m, site.baseline), "");
        ClassSums undone = class_sums(m);
        ASSERT_EQ(undone.size(), before.size());
        for (const auto &[edge, sums] : before)
            expect_sums(undone, edge, sums, "after the 3-2 move");
    });
}

// The imaginary parts modulo 2 pi: after many moves an argument may have
// been brought back into range by normalize_angle.
bool same_sums_up_to_turns(const std::array<Complex, 4> &a, const std::array<Complex, 4> &b)
{
    for (int j = 0; j < 4; j++)
        if (std::fabs(a[j].real - b[j].real) > 1e-10 ||
            std::fabs(std::remainder(a[j].imag - b[j].imag, 2 * M_PI)) > 1e-10)
            return false;
    return true;
}

// True when one of the gluings across the faces at the class's tetrahedron
// edges is even.
bool meets_an_even_gluing(Triangulation *m, const EdgeClass *edge)
{
    for (Tetrahedron *t : all_tetrahedra(m))
        for (int e = 0; e < 6; e++)
            if (t->edge_class[e] == edge)
                for (int f : {one_face_at_edge[e], other_face_at_edge[e]})
                    if (parity[t->gluing[f]] == orientation_reversing)
                        return true;
    return false;
}

// Every order-3 class of triangulations grown by 2-3 moves that carry shapes,
// the fixtures as read and with mixed orientations, so that the three
// tetrahedra round a class need not agree: each class whose shapes close up
// round it (every class the 2-3 moves made) is removed by a 3-2 move, on a
// fresh copy, and every other class keeps its sums.
TEST(ThreeToTwo, EveryOrderThreeClassOfGrownTriangulationsKeepsTheShapeSums)
{
    GrowthPlan plan{"g7.tri", "F1L.tri", 24, 8, 9};
    plan.mixed_when_read = true;
    plan.before_growth = give_every_tetrahedron_shapes;
    int removed = 0, with_even_gluings = 0;
    for_each_move_site(plan, [&](MoveSite &site) {
        Triangulation *m = site.manifold;
        EdgeClass *edge = site.edge;
        ClassSums before = class_sums(m);
        if (site.mixed) {
            // Relabelled again after the growth, so that the tetrahedra the
            // moves made disagree too.
            mix_orientations(m);
            ClassSums relabelled = class_sums(m);
            for (const auto &[other, sums] : before)
                ASSERT_TRUE(same_sums_up_to_turns(sums, relabelled.at(other)));
            ASSERT_EQ(invariant_faults(m, site.baseline), "");
        }
        add_loops_round_every_edge(m);
        if (edge->order != 3 || !same_sums_up_to_turns(before.at(edge), full_turn))
            return;
        bool even = meets_an_even_gluing(m, edge);
        EdgeClass *where_to_resume = nullptr;
        if (three_to_two(edge, &where_to_resume, &m->num_tetrahedra, FALSE) == result_ok) {
            removed++;
            if (even)
                with_even_gluings++;
            EXPECT_EQ(invariant_faults(m, site.baseline), "");
            ClassSums after = class_sums(m);
            EXPECT_EQ(after.size(), before.size() - 1);
            for (const auto &[other, sums] : after)
                EXPECT_TRUE(same_sums_up_to_turns(sums, before.at(other)));
        }
    });
    EXPECT_GT(removed, 20);
    EXPECT_GT(with_even_gluings, 5);
    std::printf("removed %d order-3 classes, %d of them across even gluings\n", removed, with_even_gluings);
}

// In dedup's forms the moves give the same combinatorics as the shared ones.
TEST(TwoToThree, DedupFormsGiveTheSameCombinatorics)
{
    Triangulation *shared = read_fixture("g7.tri");
    Triangulation *dedup = read_fixture("g7.tri");
    const std::pair<int, int> moves[] = {{3, 1}, {6, 0}, {3, 0}, {0, 2}};
    for (auto [k, f] : moves) {
        ASSERT_EQ(two_to_three(get_tet(shared, k), f, &shared->num_tetrahedra, FALSE), result_ok);
        FormsScope scope(&dedup_forms);
        ASSERT_EQ(two_to_three(get_tet(dedup, k), f, &dedup->num_tetrahedra, TRUE), result_ok);
    }
    EXPECT_EQ(gluing_fingerprint(dedup), gluing_fingerprint(shared));
    EXPECT_EQ(edge_list_summary(dedup), edge_list_summary(shared));
    free_triangulation(shared);
    free_triangulation(dedup);
}

}  // namespace
