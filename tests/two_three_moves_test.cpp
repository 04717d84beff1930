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
#include "test_support.h"
#include "validator.h"
#include "kernel.h"
#include "cusps.h"
#include "edge_classes.h"
#include "isometry_cusped.h"
#include "simplify_triangulation.h"
#include "tet_shapes.h"
#include "triangulations.h"

namespace {


std::vector<Tetrahedron *> tet_list(Triangulation *m)
{
    std::vector<Tetrahedron *> tets;
    for (Tetrahedron *t = m->tet_list_begin.next; t != &m->tet_list_end; t = t->next)
        tets.push_back(t);
    return tets;
}

std::vector<EdgeClass *> edge_list(Triangulation *m)
{
    std::vector<EdgeClass *> edges;
    for (EdgeClass *e = m->edge_list_begin.next; e != &m->edge_list_end; e = e->next)
        edges.push_back(e);
    return edges;
}

const char *const fixtures[] = {"F1.tri", "F1L.tri", "F2L.tri", "g7.tri"};

// The fixtures as read, and with every second tetrahedron relabelled by an
// odd permutation, so that gluings between them are even and the sheet rule
// and the inverted edge orientations come into play.
Triangulation *load(const std::string &name, bool mixed)
{
    return mixed ? read_fixture_with_mixed_orientations(name) : read_fixture(name);
}

std::string trace_name(const char *name, bool mixed, int k, int f)
{
    return std::string(name) + (mixed ? " mixed" : "") + " tet " + std::to_string(k) + " face " + std::to_string(f);
}

// Every 2-3 move on every fixture, from every tetrahedron and face.
TEST(TwoToThree, EveryMoveOnTheFixturesKeepsTheInvariantsAndTheListOrder)
{
    for (bool mixed : {false, true})
        for (const char *name : fixtures) {
            Triangulation *probe = load(name, mixed);
            int n = probe->num_tetrahedra;
            free_triangulation(probe);
            for (int k = 0; k < n; k++)
                for (int f = 0; f < 4; f++) {
                    SCOPED_TRACE(trace_name(name, mixed, k, f));
                    int allocations = malloc_calls();
                    Triangulation *m = load(name, mixed);
                    TriangulationBaseline base = take_baseline(m);
                    std::vector<Tetrahedron *> tets = tet_list(m);
                    std::vector<EdgeClass *> edges = edge_list(m);
                    Tetrahedron *tet0 = tets[k];
                    Tetrahedron *tet1 = tet0->neighbor[f];
                    EdgeClass *class0 = tet0->edge_class[0];
                    std::string fingerprint = gluing_fingerprint(m);
                    std::string summary = edge_list_summary(m);

                    FuncResult result = two_to_three(tet0, static_cast<FaceIndex>(f), &m->num_tetrahedra, FALSE);
                    EXPECT_EQ(invariant_faults(m, base), "");
                    if (tet1 == tet0) {
                        EXPECT_EQ(result, result_failed);
                        EXPECT_EQ(gluing_fingerprint(m), fingerprint);
                        EXPECT_EQ(edge_list_summary(m), summary);
                        EXPECT_EQ(m->num_tetrahedra, n);
                    } else {
                        ASSERT_EQ(result, result_ok);
                        EXPECT_EQ(m->num_tetrahedra, n + 1);
                        // Three new tetrahedra where tet0 stood; tet1 gone.
                        std::vector<Tetrahedron *> after = tet_list(m);
                        std::vector<Tetrahedron *> expected_rest;
                        for (Tetrahedron *t : tets)
                            if (t != tet0 && t != tet1)
                                expected_rest.push_back(t);
                        int at = std::find(tets.begin(), tets.end(), tet0) - tets.begin();
                        at -= std::count(tets.begin(), tets.begin() + at, tet1);
                        std::vector<Tetrahedron *> new_tets(after.begin() + at, after.begin() + at + 3);
                        std::vector<Tetrahedron *> rest = after;
                        rest.erase(rest.begin() + at, rest.begin() + at + 3);
                        EXPECT_EQ(rest, expected_rest);
                        for (Tetrahedron *t : new_tets)
                            EXPECT_EQ(std::count(tets.begin(), tets.end(), t), 0);
                        // The new class of order 3 just before tet0's old edge 0
                        // class, last held at the third new tetrahedron's edge 5.
                        std::vector<EdgeClass *> edges_after = edge_list(m);
                        ASSERT_EQ(edges_after.size(), edges.size() + 1);
                        auto old_at = std::find(edges_after.begin(), edges_after.end(), class0);
                        ASSERT_NE(old_at, edges_after.begin());
                        EdgeClass *new_class = *(old_at - 1);
                        EXPECT_EQ(std::count(edges.begin(), edges.end(), new_class), 0);
                        edges_after.erase(old_at - 1);
                        EXPECT_EQ(edges_after, edges);
                        EXPECT_EQ(new_class->order, 3);
                        EXPECT_FALSE(new_class->is_singular);
                        EXPECT_EQ(new_class->singular_index, -1);
                        EXPECT_EQ(new_class->singular_order, 1.0);
                        EXPECT_EQ(new_class->incident_tet, new_tets[2]);
                        EXPECT_EQ(new_class->incident_edge_index, 5);
                        for (Tetrahedron *t : new_tets) {
                            EXPECT_EQ(t->edge_class[5], new_class);
                            EXPECT_EQ(t->neighbor[2], new_tets[(std::find(new_tets.begin(), new_tets.end(), t) -
                                                                new_tets.begin() + 1) % 3]);
                            EXPECT_EQ(t->gluing[2], 0xB4);
                            EXPECT_EQ(t->gluing[3], 0xB4);
                        }
                    }
                    free_triangulation(m);
                    EXPECT_EQ(malloc_calls(), allocations);
                }
        }
}

// 2-3 then 3-2 on the new class: the same triangulation up to relabelling.
TEST(TwoToThree, UndoneByThreeToTwoOnItsNewClass)
{
    for (bool mixed : {false, true})
        for (const char *name : {"F1.tri", "F1L.tri", "g7.tri"}) {
            Triangulation *probe = load(name, mixed);
            int n = probe->num_tetrahedra;
            free_triangulation(probe);
            for (int k = 0; k < n; k++)
                for (int f = 0; f < 4; f++) {
                    SCOPED_TRACE(trace_name(name, mixed, k, f));
                    Triangulation *m = load(name, mixed);
                    Triangulation *original = load(name, mixed);
                    TriangulationBaseline base = take_baseline(m);
                    Tetrahedron *tet0 = get_tet(m, k);
                    EdgeClass *class0 = tet0->edge_class[0];
                    ASSERT_EQ(two_to_three(tet0, static_cast<FaceIndex>(f), &m->num_tetrahedra, FALSE), result_ok);
                    EdgeClass *new_class = class0->prev;
                    EdgeClass *before_new = new_class->prev;
                    Tetrahedron *incident = new_class->incident_tet;
                    int incident_at = tet_list_position(m, incident);
                    std::vector<Tetrahedron *> tets = tet_list(m);

                    EdgeClass *where_to_resume = nullptr;
                    ASSERT_EQ(three_to_two(new_class, &where_to_resume, &m->num_tetrahedra, FALSE), result_ok);
                    EXPECT_EQ(invariant_faults(m, base), "");
                    EXPECT_EQ(m->num_tetrahedra, n);
                    EXPECT_EQ(where_to_resume, before_new);
                    if (before_new == &m->edge_list_begin) {
                        EXPECT_EQ(edge_list_position(m, where_to_resume), -1);
                    }
                    EXPECT_EQ(edge_list_summary(m), edge_list_summary(original));
                    EXPECT_TRUE(same_triangulation(original, m));
                    // The two new tetrahedra stand where the class's incident
                    // tetrahedron stood, the other two old ones are gone.
                    std::vector<Tetrahedron *> after = tet_list(m);
                    int removed_before = 0;
                    for (int p = 0; p < incident_at; p++)
                        if (std::count(after.begin(), after.end(), tets[p]) == 0)
                            removed_before++;
                    int at = incident_at - removed_before;
                    EXPECT_EQ(std::count(tets.begin(), tets.end(), after[at]), 0);
                    EXPECT_EQ(std::count(tets.begin(), tets.end(), after[at + 1]), 0);
                    EXPECT_EQ(after[at]->neighbor[2], after[at + 1]);
                    EXPECT_EQ(after[at + 1]->neighbor[3], after[at]);
                    free_triangulation(m);
                    free_triangulation(original);
                }
        }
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

TEST(TwoToThree, CarriesConsistentCurveCounts)
{
    for (bool mixed : {false, true})
        for (const char *name : {"F1.tri", "g7.tri"}) {
            Triangulation *probe = load(name, mixed);
            int n = probe->num_tetrahedra;
            free_triangulation(probe);
            for (int k = 0; k < n; k++)
                for (int f = 0; f < 4; f++) {
                    SCOPED_TRACE(trace_name(name, mixed, k, f));
                    Triangulation *m = load(name, mixed);
                    add_loops_round_every_edge(m);
                    TriangulationBaseline base = take_baseline(m);
                    ASSERT_EQ(invariant_faults(m, base), "");
                    Tetrahedron *tet0 = get_tet(m, k);
                    EdgeClass *class0 = tet0->edge_class[0];
                    ASSERT_EQ(two_to_three(tet0, static_cast<FaceIndex>(f), &m->num_tetrahedra, FALSE), result_ok);
                    EXPECT_EQ(invariant_faults(m, base), "");
                    EdgeClass *where_to_resume;
                    ASSERT_EQ(three_to_two(class0->prev, &where_to_resume, &m->num_tetrahedra, FALSE), result_ok);
                    EXPECT_EQ(invariant_faults(m, base), "");
                    free_triangulation(m);
                }
        }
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
    // Swap the two other vertices of the face, fixing the face itself.
    int others[3], n_others = 0;
    for (int x = 0; x < 4; x++)
        if (x != outer)
            others[n_others++] = x;
    int image[4] = {0, 1, 2, 3};
    std::swap(image[others[0]], image[others[1]]);
    char digits[5] = {char('0' + image[0]), char('0' + image[1]), char('0' + image[2]), char('0' + image[3]), 0};
    tet->neighbor[outer] = tet;
    tet->gluing[outer] = permutation_of(digits);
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
    create_edge_classes(m);
    orient_edge_classes(m);
    create_cusps(m);
    count_cusps(m);
    ASSERT_EQ(edge_list_summary(m), "3 3");
    TriangulationBaseline base = take_baseline(m);
    std::string fingerprint = gluing_fingerprint(m);
    for (EdgeClass *edge = m->edge_list_begin.next; edge != &m->edge_list_end; edge = edge->next) {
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
        edge->incident_tet->canonize_info = static_cast<CanonizeInfo *>(my_malloc(sizeof(CanonizeInfo)));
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
        tet[k]->canonize_info = static_cast<CanonizeInfo *>(my_malloc(sizeof(CanonizeInfo)));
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
        EXPECT_TRUE(info->part_of_coned_cell);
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
        for (Tetrahedron *t = m->tet_list_begin.next; t != &m->tet_list_end; t = t->next)
            update_tet_angles(t);
        EXPECT_NEAR(get_tet(m, 0)->orientation_parameter[0], std::sqrt(8.4375), 1e-12);
        EdgeClass *class0 = get_tet(m, 0)->edge_class[0];
        ASSERT_EQ(two_to_three(get_tet(m, 0), 0, &m->num_tetrahedra, TRUE), result_ok);
        EdgeClass *new_class = class0->prev;
        if (forms == &shared_forms) {
            EXPECT_NEAR(new_class->inner_product[0], -4.5, 1e-12);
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
    for (Tetrahedron *t = m->tet_list_begin.next; t != &m->tet_list_end; t = t->next, k++)
        for (int s = complete; s <= filled; s++) {
            t->shape[s] = static_cast<TetShape *>(my_malloc(sizeof(TetShape)));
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
}

// For each class, status and iterate: the sum over the class's tetrahedron
// edges of the edge's logarithm, its real part negated where the edge runs
// against the class. A move that carries the shapes correctly keeps every
// surviving class's sums, and a class it makes sums to 2 pi i.
using ClassSums = std::map<const EdgeClass *, std::array<Complex, 4>>;

ClassSums class_sums(Triangulation *m)
{
    ClassSums sums;
    for (EdgeClass *e = m->edge_list_begin.next; e != &m->edge_list_end; e = e->next)
        sums[e].fill({0.0, 0.0});
    for (Tetrahedron *t = m->tet_list_begin.next; t != &m->tet_list_end; t = t->next)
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
        EXPECT_NEAR(sums.at(edge)[j].real, expected[j].real, 1e-12) << what << " slot " << j;
        EXPECT_NEAR(sums.at(edge)[j].imag, expected[j].imag, 1e-12) << what << " slot " << j;
    }
}

// Shapes through a 2-3 move and the 3-2 move that undoes it, on every
// tetrahedron and face of the fixtures, orientable and not: the new edge's
// parameter is the sum of the two it replaces, the other two follow from it,
// and every class keeps the angle and modulus sums it had.
TEST(TwoToThree, CarriesShapesSoThatEveryClassKeepsItsSums)
{
    const std::array<Complex, 4> full_turn = {{{0, 2 * M_PI}, {0, 2 * M_PI}, {0, 2 * M_PI}, {0, 2 * M_PI}}};
    for (bool mixed : {false, true})
        for (const char *name : {"F1.tri", "F1L.tri", "g7.tri"}) {
            Triangulation *probe = load(name, mixed);
            int n = probe->num_tetrahedra;
            free_triangulation(probe);
            for (int k = 0; k < n; k++)
                for (int f = 0; f < 4; f++) {
                    SCOPED_TRACE(trace_name(name, mixed, k, f));
                    int allocations = malloc_calls();
                    Triangulation *m = load(name, mixed);
                    TriangulationBaseline base = take_baseline(m);
                    give_every_tetrahedron_shapes(m);
                    ClassSums before = class_sums(m);
                    Tetrahedron *tet0 = get_tet(m, k);
                    EdgeClass *class0 = tet0->edge_class[0];
                    ASSERT_EQ(two_to_three(tet0, static_cast<FaceIndex>(f), &m->num_tetrahedra, FALSE), result_ok);
                    EXPECT_EQ(invariant_faults(m, base), "");
                    EdgeClass *new_class = class0->prev;
                    ClassSums after = class_sums(m);
                    ASSERT_EQ(after.size(), before.size() + 1);
                    for (const auto &[edge, sums] : before)
                        expect_sums(after, edge, sums, "after the 2-3 move");
                    expect_sums(after, new_class, full_turn, "the new class");
                    // Every tetrahedron's three parameters belong together.
                    for (Tetrahedron *t : tet_list(m))
                        for (int s = complete; s <= filled; s++)
                            for (int it = ultimate; it <= penultimate; it++) {
                                ComplexWithLog *cwl = t->shape[s]->cwl[it];
                                EXPECT_NEAR(cwl[0].log.imag + cwl[1].log.imag + cwl[2].log.imag, M_PI, 1e-12);
                                EXPECT_NEAR(cwl[0].log.real + cwl[1].log.real + cwl[2].log.real, 0.0, 1e-12);
                            }

                    EdgeClass *where_to_resume = nullptr;
                    ASSERT_EQ(three_to_two(new_class, &where_to_resume, &m->num_tetrahedra, FALSE), result_ok);
                    EXPECT_EQ(invariant_faults(m, base), "");
                    ClassSums undone = class_sums(m);
                    ASSERT_EQ(undone.size(), before.size());
                    for (const auto &[edge, sums] : before)
                        expect_sums(undone, edge, sums, "after the 3-2 move");
                    free_triangulation(m);
                    EXPECT_EQ(malloc_calls(), allocations);
                }
        }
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

// Every order-3 class of triangulations grown by 2-3 moves that carry shapes,
// the fixtures as read and with mixed orientations, so that the three
// tetrahedra round a class need not agree: each class whose shapes close up
// round it (every class the 2-3 moves made) is removed by a 3-2 move, on a
// fresh copy, and every other class keeps its sums.
TEST(ThreeToTwo, EveryOrderThreeClassOfGrownTriangulationsKeepsTheShapeSums)
{
    const std::array<Complex, 4> full_turn = {{{0, 2 * M_PI}, {0, 2 * M_PI}, {0, 2 * M_PI}, {0, 2 * M_PI}}};
    int removed = 0, with_even_gluings = 0;
    for (bool mixed : {false, true})
        for (unsigned seed = 1; seed <= 24; seed++)
            for (int position = 0;; position++) {
                const char *name = seed % 2 ? "g7.tri" : "F1L.tri";
                int allocations = malloc_calls();
                Triangulation *m = load(name, mixed);
                TriangulationBaseline base = take_baseline(m);
                give_every_tetrahedron_shapes(m);
                grow_by_two_to_three(m, 8 + seed % 9, seed);
                EdgeClass *edge = edge_in_list(m, position);
                if (edge == nullptr) {
                    free_triangulation(m);
                    break;
                }
                ClassSums before = class_sums(m);
                if (mixed) {
                    // Relabelled again after the growth, so that the
                    // tetrahedra the moves made disagree too.
                    mix_orientations(m);
                    ClassSums relabelled = class_sums(m);
                    for (const auto &[other, sums] : before)
                        ASSERT_TRUE(same_sums_up_to_turns(sums, relabelled.at(other)));
                    ASSERT_EQ(invariant_faults(m, base), "");
                }
                add_loops_round_every_edge(m);
                if (edge->order != 3 || !same_sums_up_to_turns(before.at(edge), full_turn)) {
                    free_triangulation(m);
                    continue;
                }
                SCOPED_TRACE(std::string(name) + (mixed ? " mixed" : "") + " seed " + std::to_string(seed) +
                             " class " + std::to_string(position));
                bool even = false;
                for (Tetrahedron *t : tet_list(m))
                    for (int e = 0; e < 6; e++)
                        if (t->edge_class[e] == edge)
                            for (int f : {one_face_at_edge[e], other_face_at_edge[e]})
                                if (parity[t->gluing[f]] == orientation_reversing)
                                    even = true;
                EdgeClass *where_to_resume = nullptr;
                if (three_to_two(edge, &where_to_resume, &m->num_tetrahedra, FALSE) == result_ok) {
                    removed++;
                    if (even)
                        with_even_gluings++;
                    EXPECT_EQ(invariant_faults(m, base), "");
                    ClassSums after = class_sums(m);
                    EXPECT_EQ(after.size(), before.size() - 1);
                    for (const auto &[other, sums] : after)
                        EXPECT_TRUE(same_sums_up_to_turns(sums, before.at(other)));
                }
                free_triangulation(m);
                EXPECT_EQ(malloc_calls(), allocations);
            }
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
