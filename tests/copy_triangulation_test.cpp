// The deep copy of a triangulation: same combinatorics and data in the same
// list order, no pointer into the source, each record released exactly once.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dedup_forms.h"
#include "hand_built.h"
#include "lists.h"
#include "kernel.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "test_support.h"

namespace {

// Everything the copy must reproduce, written out by list position, so that a
// source and its copy (or a copy taken before the source was freed) can be
// compared as text.
std::string describe(Triangulation *m)
{
    // A missing name is written as "(none)", since a std::string cannot be built from a null
    // pointer, and a source and a copy that both lack one still compare equal.
    std::string text = std::string("name ") + (m->name != nullptr ? m->name : "(none)") + "\n";
    char line[512];
    // snprintf cuts off at the size of the buffer, so a long line would be shortened and not
    // overrun. The CS value is printed with %g, to six significant digits only.
    std::snprintf(line, sizeof line, "n %d cusps %d %d %d sol %d %d orient %d CS %d %g\n", m->num_tetrahedra,
                  m->num_cusps, m->num_or_cusps, m->num_nonor_cusps, m->solution_type[0], m->solution_type[1],
                  m->orientability, m->CS_value_is_known, m->CS_value[0]);
    text += line;
    // A source and its copy have their records at different addresses, so each pointer is written
    // as the position of its target in the list of the same triangulation. A copy that links to
    // the right record gives the same number, and one that links to another record gives a
    // different one.
    for (Tetrahedron *t : all_tetrahedra(m)) {
        text += "tet";
        for (int f = 0; f < 4; f++) {
            std::snprintf(line, sizeof line, " %d:%02X", list_position(m, t->neighbor[f]), t->gluing[f]);
            text += line;
        }
        for (int v = 0; v < 4; v++)
            text += " c" + std::to_string(list_position(m, t->cusp[v]));
        for (int e = 0; e < 6; e++)
            text += " e" + std::to_string(list_position(m, t->edge_class[e])) + "/" + std::to_string(t->edge_orientation[e]);
        // One entry stands for each array here: angle [0][2], Gram entry [1][3], the first
        // orientation parameter and one coefficient of the curve M. The format %.17g keeps enough
        // digits to tell any two different doubles apart, so a rounded value shows up as different
        // text.
        std::snprintf(line, sizeof line, " angle %.17g gram %.17g t %.17g curve %d\n", t->dihedral_angle[0][2],
                      t->Gram_matrix[1][3], t->orientation_parameter[0], t->curve[M][right_handed][0][1]);
        text += line;
    }
    for (EdgeClass *e : all_edge_classes(m)) {
        // The incident tetrahedron and edge index are part of the text because each class is met
        // from several tetrahedra: a copy that picked another starting place for the class would
        // differ here.
        std::snprintf(line, sizeof line, "edge %d %d %g order %d at %d/%d ip %.17g\n", e->is_singular,
                      e->singular_index, e->singular_order, e->order, list_position(m, e->incident_tet),
                      e->incident_edge_index, e->inner_product[0]);
        text += line;
    }
    for (Cusp *c : all_cusps(m)) {
        std::snprintf(line, sizeof line, "cusp %d finite %d chi %d ochi %.17g topology %d cones", c->index,
                      c->is_finite, c->euler_characteristic, c->orbifold_euler_characteristic, c->topology);
        text += line;
        // A null array and an array with no points are kept apart: the first gives "(none)", the
        // second nothing after "cones".
        if (c->cone_points != nullptr)
            for (int i = 0; i < c->num_cone_points; i++)
                text += " " + std::to_string(c->cone_points[i]);
        else
            text += " (none)";
        text += "\n";
    }
    return text;
}

// Addresses of every record and attached block of a triangulation.
std::set<const void *> addresses_of(Triangulation *m)
{
    // These are the starts of separately allocated blocks. Addresses inside a block, such as the
    // list sentinels within the triangulation record, are not in the set, and
    // expect_no_pointer_into tests for those by range.
    std::set<const void *> a;
    a.insert(m);
    if (m->name != nullptr)
        a.insert(m->name);
    for (Tetrahedron *t : all_tetrahedra(m)) {
        a.insert(t);
        // Both hyperbolic structures are visited, and each may have a shape, a history, both or
        // neither. The history is a singly linked list that ends in null, so an empty one adds
        // nothing.
        for (int h = 0; h < 2; h++) {
            if (t->shape[h] != nullptr)
                a.insert(t->shape[h]);
            for (ShapeInversion *s = t->shape_history[h]; s != nullptr; s = s->next)
                a.insert(s);
        }
        if (t->cusp_nbhd_position != nullptr)
            a.insert(t->cusp_nbhd_position);
    }
    for (EdgeClass *e : all_edge_classes(m))
        a.insert(e);
    for (Cusp *c : all_cusps(m)) {
        a.insert(c);
        if (c->cone_points != nullptr)
            a.insert(c->cone_points);
    }
    return a;
}

// The pointer fields of the records are listed by hand below (and their
// attached blocks in addresses_of). The sizes, on the 64-bit targets the
// project builds for, make a new field fail the build here: update the list
// and the size together.
static_assert(sizeof(void *) != 8 || sizeof(Triangulation) == 5296, "a Triangulation field was added or removed");
// Where pointers are not 8 bytes wide the first half of each condition is true and the size is not
// tested, so the builds with other layouts still compile.
static_assert(sizeof(void *) != 8 || sizeof(Tetrahedron) == 2032, "a Tetrahedron field was added or removed");
static_assert(sizeof(void *) != 8 || sizeof(EdgeClass) == 144, "an EdgeClass field was added or removed");
static_assert(sizeof(void *) != 8 || sizeof(Cusp) == 408, "a Cusp field was added or removed");
static_assert(sizeof(void *) != 8 || sizeof(ShapeInversion) == 16, "a ShapeInversion field was added or removed");

// Every pointer the copy holds, sentinels' links included.
std::set<const void *> pointers_held_by(Triangulation *m)
{
    // Fields go in without a null test, and the one erase at the end drops the nulls together. A
    // pointer held in several places is stored once, which is enough, as only its target matters.
    std::set<const void *> p;
    p.insert(m->name);
    // The two ends of each list are read from the sentinels, because the walks over the records
    // below do not show what the sentinels themselves point at. In an empty list these are the
    // addresses of the opposite sentinels.
    p.insert(m->tet_list_begin.next);
    p.insert(m->tet_list_end.prev);
    p.insert(m->edge_list_begin.next);
    p.insert(m->edge_list_end.prev);
    p.insert(m->cusp_list_begin.next);
    p.insert(m->cusp_list_end.prev);
    for (Tetrahedron *t : all_tetrahedra(m)) {
        for (int f = 0; f < 4; f++)
            p.insert(t->neighbor[f]);
        for (int v = 0; v < 4; v++)
            p.insert(t->cusp[v]);
        for (int e = 0; e < 6; e++)
            p.insert(t->edge_class[e]);
        for (int h = 0; h < 2; h++) {
            p.insert(t->shape[h]);
            for (ShapeInversion *s = t->shape_history[h]; s != nullptr; s = s->next)
                p.insert(s);
        }
        // These working pointers belong here although a copy may leave them null: a memberwise
        // copy of the record would carry the source's values along, and this is where that would
        // be caught.
        p.insert(t->cross_section);
        p.insert(t->canonize_info);
        p.insert(t->image);
        p.insert(t->cusp_nbhd_position);
        p.insert(t->extra);
        p.insert(t->prev);
        p.insert(t->next);
    }
    for (EdgeClass *e : all_edge_classes(m)) {
        p.insert(e->incident_tet);
        p.insert(e->complex_edge_equation);
        p.insert(e->real_edge_equation_re);
        p.insert(e->real_edge_equation_im);
        p.insert(e->prev);
        p.insert(e->next);
    }
    for (Cusp *c : all_cusps(m)) {
        p.insert(c->complex_cusp_equation);
        p.insert(c->real_cusp_equation_re);
        p.insert(c->real_cusp_equation_im);
        p.insert(c->stopper_cusp);
        p.insert(c->matching_cusp);
        p.insert(c->basepoint_tet);
        p.insert(c->fundamental_domain);
        p.insert(c->cone_points);
        p.insert(c->prev);
        p.insert(c->next);
    }
    p.erase(nullptr);
    return p;
}

// The source must still be alive when this is called, since its lists are walked to collect the
// addresses. The callers therefore free it only afterwards.
void expect_no_pointer_into(Triangulation *copy, Triangulation *source)
{
    std::set<const void *> source_blocks = addresses_of(source);
    // The source's sentinels live inside the source record.
    const char *lo = reinterpret_cast<const char *>(source);
    // The range is half-open: lo is the record's first byte and hi the first byte after it. A last
    // tetrahedron whose next was left at the source's tet_list_end would fall inside the range,
    // though that address is not the start of a block.
    const char *hi = lo + sizeof *source;
    for (const void *p : pointers_held_by(copy)) {
        EXPECT_EQ(source_blocks.count(p), 0u) << "copy points into the source";
        const char *c = static_cast<const char *>(p);
        EXPECT_FALSE(c >= lo && c < hi) << "copy points into the source's sentinels";
    }
}

// One tetrahedron glued to itself, faces 0-1 and 2-3, with four cusps of the
// given indices at its vertices, in list order.
Triangulation *one_tetrahedron_with_cusps(const int cusp_index[4])
{
    Triangulation *m = new_unglued_triangulation(1);
    Tetrahedron *t = tet_at(m, 0);
    // The permutation 1023 swaps 0 and 1, which takes face 0 to face 1, and 0132 swaps 2 and 3,
    // which takes face 2 to face 3. The two calls thus involve all four faces.
    glue_face(t, 0, t, permutation_of("1023"));
    glue_face(t, 2, t, permutation_of("0132"));
    for (int v = 0; v < 4; v++) {
        Cusp *c = my_new<Cusp>(1);
        // The defaults are set before the index, the finite flag and the Euler characteristic, so
        // that they cannot overwrite the values chosen here.
        initialize_cusp(c);
        c->index = cusp_index[v];
        c->is_finite = cusp_index[v] < 0 ? TRUE : FALSE;
        // The link of a finite vertex is a sphere, of Euler characteristic 2, and that of a real
        // cusp a torus or Klein bottle, of characteristic 0. A negative index marks a finite
        // vertex.
        c->euler_characteristic = cusp_index[v] < 0 ? 2 : 0;
        // Inserting before the end sentinel appends, so the cusp at vertex v has list position v,
        // which the tests rely on.
        insert_cusp_before(c, &m->cusp_list_end);
        t->cusp[v] = c;
    }
    m->num_cusps = 4;
    return m;
}
}  // namespace

TEST(CopyTriangulation, CopyOfEachFixtureMatchesItsSource)
{
    for (const char *fixture : {"F1.tri", "F1L.tri", "F2L.tri"}) {
        int start = malloc_calls();
        Triangulation *source = read_fixture(fixture);
        ASSERT_NE(source, nullptr);
        // The number of blocks the source holds, taken as a difference so that blocks held before
        // the test do not count. The copy must then bring the difference to exactly twice this.
        int source_blocks = malloc_calls() - start;
        Triangulation *copy = nullptr;
        copy_triangulation(source, &copy);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(malloc_calls() - start, 2 * source_blocks) << fixture << ": the copy has as many blocks";
        EXPECT_EQ(describe(copy), describe(source)) << fixture;
        expect_no_pointer_into(copy, source);
        check_neighbors_and_gluings(copy);
        // The source goes first, so that freeing the copy afterwards works on its own blocks
        // alone. The final count has to come back to its start: a block left behind would keep it
        // higher.
        free_triangulation(source);
        free_triangulation(copy);
        EXPECT_EQ(malloc_calls(), start) << fixture;
    }
}

TEST(CopyTriangulation, FreeingTheSourceLeavesTheCopyIntact)
{
    int start = malloc_calls();
    Triangulation *source = read_fixture("F2L.tri");
    ASSERT_NE(source, nullptr);
    // The description is kept as text because nothing of the source can be read for a comparison
    // once it is freed.
    std::string before = describe(source);
    Triangulation *copy = nullptr;
    copy_triangulation(source, &copy);
    free_triangulation(source);
    // Under the sanitizer build any read of the freed source fails here.
    EXPECT_EQ(describe(copy), before);
    check_neighbors_and_gluings(copy);
    free_triangulation(copy);
    EXPECT_EQ(malloc_calls(), start);
}

TEST(CopyTriangulation, CopyOfARetriangulationKeepsItsListOrder)
{
    // Random moves leave the lists in the order of their history, which the
    // copy must keep record for record.
    int start = malloc_calls();
    Triangulation *source = read_fixture("g7.tri");
    ASSERT_NE(source, nullptr);
    // Each pair is a list position and a face. The position is looked up in the list as the
    // earlier moves left it, so a change in the order of the pairs could pick other tetrahedra.
    // Each 2-3 move puts three tetrahedra in place of two.
    const int moves[][2] = {{2, 2}, {5, 1}, {0, 3}};
    for (const auto &move : moves) {
        two_to_three(tet_at(source, move[0]), static_cast<FaceIndex>(move[1]), &source->num_tetrahedra, FALSE);
    }
    std::string before = describe(source);
    Triangulation *copy = nullptr;
    copy_triangulation(source, &copy);
    free_triangulation(source);
    EXPECT_EQ(describe(copy), before);
    free_triangulation(copy);
    EXPECT_EQ(malloc_calls(), start);
}

TEST(CopyTriangulation, CopyKeepsCuspIndicesFiniteAndReal)
{
    // Two finite vertices come first and two real cusps after them, so an index never equals the
    // list position of its cusp: position 0 has index -2 and position 3 has index 1. Negative
    // indices also cannot serve as array subscripts.
    const int indices[4] = {-2, -1, 0, 1};
    Triangulation *source = one_tetrahedron_with_cusps(indices);
    Triangulation *copy = nullptr;
    copy_triangulation(source, &copy);
    Tetrahedron *t = tet_at(copy, 0);
    for (int v = 0; v < 4; v++) {
        EXPECT_EQ(list_position(copy, t->cusp[v]), v);
        EXPECT_EQ(t->cusp[v]->index, indices[v]);
        EXPECT_EQ(t->cusp[v]->is_finite, indices[v] < 0 ? TRUE : FALSE);
    }
    check_neighbors_and_gluings(copy);
    free_triangulation(source);
    free_triangulation(copy);
}

TEST(CopyTriangulation, CuspsSharingAnIndexStayDistinct)
{
    // Two records with index 0 and two with index 3: each vertex must get the
    // copy of its own cusp, not of another with the same index.
    const int indices[4] = {0, 0, 3, 3};
    Triangulation *source = one_tetrahedron_with_cusps(indices);
    // Without this the two cusps of index 0 would hold the same data. With -4 at vertex 1 and 0 at
    // vertex 0, a copy that merged or swapped them is seen in the values as well as in the
    // positions.
    tet_at(source, 0)->cusp[1]->euler_characteristic = -4;
    Triangulation *copy = nullptr;
    copy_triangulation(source, &copy);
    Tetrahedron *t = tet_at(copy, 0);
    for (int v = 0; v < 4; v++)
        EXPECT_EQ(list_position(copy, t->cusp[v]), v);
    EXPECT_EQ(t->cusp[1]->euler_characteristic, -4);
    EXPECT_EQ(t->cusp[0]->euler_characteristic, 0);
    EXPECT_EQ(describe(copy), describe(source));
    free_triangulation(source);
    free_triangulation(copy);
}

TEST(CopyTriangulation, AttachmentsAreCopiedOrLeftOut)
{
    int start = malloc_calls();
    Triangulation *source = read_fixture("F1L.tri");
    ASSERT_NE(source, nullptr);
    Tetrahedron *t0 = tet_at(source, 0);
    Tetrahedron *t1 = tet_at(source, 1);
    // Only the complete structure gets a shape and, below, only the filled one a history, so the
    // copy has to treat each of the four pointers separately.
    t0->shape[complete] = my_new<TetShape>(1);
    t0->shape[complete]->cwl[ultimate][1].rect = {0.5, 0.75};
    ShapeInversion *second = my_new<ShapeInversion>(1);
    ShapeInversion *first = my_new<ShapeInversion>(1);
    *second = {2, nullptr};
    *first = {1, second};
    // The list runs from 1 to 2 and then null. The differing values show whether the copy keeps
    // the order, as one built by prepending would come out reversed.
    t0->shape_history[filled] = first;
    t1->cusp_nbhd_position = my_new<CuspNbhdPosition>(1);
    t1->cusp_nbhd_position->x[1][2][3] = {-1.25, 2.5};
    // From here to the image pointer the fields are scratch data that the copy must leave null,
    // unlike the shape, the history and the neighborhood position set above.
    t1->cross_section = my_new<VertexCrossSections>(1);
    t1->canonize_info = my_new<CanonizeInfo>(1);
    t1->extra = my_malloc(8);
    t1->image = t0;
    EdgeClass *e0 = source->edge_list_begin.next;
    // A local array stands in for an equation row. It does not come from the kernel's allocator,
    // so both pointers to it are set back to null before the source is freed.
    double row[2] = {1.0, 2.0};
    e0->real_edge_equation_re = row;
    Cusp *c0 = source->cusp_list_begin.next;
    // A cusp that refers to itself shows whether pointers are translated: the copy's field has to
    // name the copied cusp, while a memberwise copy would still name this one.
    c0->matching_cusp = c0;
    c0->stopper_cusp = c0;
    c0->basepoint_tet = t1;
    c0->num_generators = 3;
    c0->real_cusp_equation_im = row;

    Triangulation *copy = nullptr;
    copy_triangulation(source, &copy);
    Tetrahedron *n0 = tet_at(copy, 0);
    Tetrahedron *n1 = tet_at(copy, 1);
    ASSERT_NE(n0->shape[complete], nullptr);
    // A different address together with the same value below means that the shape was duplicated
    // and not shared.
    EXPECT_NE(n0->shape[complete], t0->shape[complete]);
    EXPECT_EQ(n0->shape[complete]->cwl[ultimate][1].rect.imag, 0.75);
    EXPECT_EQ(n0->shape[filled], nullptr);
    ASSERT_NE(n0->shape_history[filled], nullptr);
    EXPECT_EQ(n0->shape_history[filled]->wide_angle, 1);
    ASSERT_NE(n0->shape_history[filled]->next, nullptr);
    EXPECT_EQ(n0->shape_history[filled]->next->wide_angle, 2);
    EXPECT_EQ(n0->shape_history[filled]->next->next, nullptr);
    EXPECT_EQ(n0->shape_history[complete], nullptr);
    ASSERT_NE(n1->cusp_nbhd_position, nullptr);
    EXPECT_EQ(n1->cusp_nbhd_position->x[1][2][3].imag, 2.5);
    EXPECT_EQ(n1->cross_section, nullptr);
    EXPECT_EQ(n1->canonize_info, nullptr);
    EXPECT_EQ(n1->extra, nullptr);
    EXPECT_EQ(n1->image, nullptr);
    EXPECT_EQ(copy->edge_list_begin.next->real_edge_equation_re, nullptr);
    Cusp *k0 = copy->cusp_list_begin.next;
    EXPECT_EQ(k0->matching_cusp, k0);
    EXPECT_EQ(k0->stopper_cusp, k0);
    EXPECT_EQ(k0->basepoint_tet, n1);
    EXPECT_EQ(k0->num_generators, 0) << "the copy has no fundamental domain";
    EXPECT_EQ(k0->real_cusp_equation_im, nullptr);
    expect_no_pointer_into(copy, source);

    e0->real_edge_equation_re = nullptr;
    c0->real_cusp_equation_im = nullptr;
    free_triangulation(copy);
    free_triangulation(source);
    // The count is back at its start only if the blocks hung on the source by hand, the 8 bytes at
    // extra included, were released along with it.
    EXPECT_EQ(malloc_calls(), start);
}

TEST(CopyTriangulation, NameAndEmptyCuspList)
{
    int start = malloc_calls();
    const int indices[4] = {0, 1, 2, 3};
    Triangulation *source = one_tetrahedron_with_cusps(indices);
    Triangulation *copy = nullptr;
    copy_triangulation(source, &copy);
    EXPECT_EQ(copy->name, nullptr);
    free_triangulation(copy);

    // Without cusps: a tetrahedron whose vertices have none.
    for (int v = 0; v < 4; v++)
        tet_at(source, 0)->cusp[v] = nullptr;
    // The vertices were cut loose from their cusps first, so the tetrahedron holds no pointer to a
    // freed record when it is copied. The loop takes the first cusp each time until the begin
    // sentinel meets the end sentinel.
    while (source->cusp_list_begin.next != &source->cusp_list_end) {
        Cusp *c = source->cusp_list_begin.next;
        remove_cusp(c);
        my_free(c);
    }
    // Five characters and the terminating zero make 6.
    source->name = my_new<char>(6);
    std::snprintf(source->name, 6, "fig 8");
    copy_triangulation(source, &copy);
    // The copy's two sentinels must point at each other. Links taken over from the source's empty
    // list would lead to the sentinels of the source.
    EXPECT_EQ(copy->cusp_list_begin.next, &copy->cusp_list_end);
    EXPECT_EQ(copy->cusp_list_end.prev, &copy->cusp_list_begin);
    ASSERT_NE(copy->name, nullptr);
    EXPECT_NE(copy->name, source->name);
    EXPECT_STREQ(copy->name, "fig 8");
    free_triangulation(source);
    free_triangulation(copy);
    EXPECT_EQ(malloc_calls(), start);
}

TEST(CopyTriangulation, SourceIsRenumbered)
{
    Triangulation *source = read_fixture("F1.tri");
    ASSERT_NE(source, nullptr);
    // The value 40 is put on each record so that the numbers found afterwards can only come from
    // the copying. Callers lose whatever they kept in the index fields of the source's tetrahedra
    // and edge classes.
    for (Tetrahedron *t : all_tetrahedra(source))
        t->index = 40;
    for (EdgeClass *e : all_edge_classes(source))
        e->index = 40;
    Triangulation *copy = nullptr;
    copy_triangulation(source, &copy);
    int k = 0;
    for (Tetrahedron *t : all_tetrahedra(source))
        EXPECT_EQ(t->index, k++);
    k = 0;
    for (EdgeClass *e : all_edge_classes(source))
        EXPECT_EQ(e->index, k++);
    free_triangulation(source);
    free_triangulation(copy);
}

TEST(CopyTriangulation, DedupFormSharesConePoints)
{
    Triangulation *source = read_fixture("F1L.tri");
    ASSERT_NE(source, nullptr);
    Triangulation *shared_copy = nullptr;
    copy_triangulation(source, &shared_copy);
    EXPECT_NE(shared_copy->cusp_list_begin.next->cone_points, source->cusp_list_begin.next->cone_points);

    int before = malloc_calls();
    Triangulation *dedup_copy = nullptr;
    {
        // The braces end the scope object's life right after the call, so the sharing form is in
        // force for this copy alone.
        FormsScope scope(&dedup_forms);
        copy_triangulation(source, &dedup_copy);
    }
    EXPECT_EQ(dedup_copy->name, nullptr);
    Cusp *s = source->cusp_list_begin.next;
    Cusp *d = dedup_copy->cusp_list_begin.next;
    // If both arrays were null the comparison of pointers below would pass without showing any
    // sharing.
    ASSERT_NE(s->cone_points, nullptr);
    EXPECT_EQ(d->cone_points, s->cone_points);
    EXPECT_EQ(d->num_cone_points, s->num_cone_points);
    // Only the records themselves were allocated: one triangulation, its
    // tetrahedra, edge classes and cusps, no cone-point array.
    EXPECT_EQ(malloc_calls() - before,
              1 + source->num_tetrahedra + count_the_edge_classes(source) + source->num_cusps);
    // The name is still a string of the copy's own.
    source->name = my_new<char>(3);
    std::snprintf(source->name, 3, "A1");
    Triangulation *named_copy = nullptr;
    {
        FormsScope scope(&dedup_forms);
        copy_triangulation(source, &named_copy);
    }
    ASSERT_NE(named_copy->name, nullptr);
    EXPECT_NE(named_copy->name, source->name);
    EXPECT_STREQ(named_copy->name, "A1");
    // This copy's cusps point at the source's arrays. They are cleared before it is freed, since
    // otherwise the arrays would be released here while the source and dedup_copy still refer to
    // them.
    for (Cusp *c : all_cusps(named_copy))
        c->cone_points = nullptr;
    free_triangulation(named_copy);

    // The shared arrays are released once, with the source.
    for (Cusp *c : all_cusps(dedup_copy))
        c->cone_points = nullptr;
    free_triangulation(dedup_copy);
    free_triangulation(shared_copy);
    free_triangulation(source);
}
