// Numbering and counting in list order, and the neighbour and gluing check,
// which passes consistent gluings (faces of one tetrahedron glued to each
// other included) and ends the process on the first contradiction.

#include <gtest/gtest.h>

#include "hand_built.h"
#include "lists.h"
#include "kernel.h"
#include "triangulations.h"
#include "test_support.h"

namespace {
// These tests build small triangulations by hand, glue their faces and run the list counters and
// the gluing check on them. The check can end the process, so it runs through run_in_child, and
// the test reads the exit status and captured output afterwards. The fatal cases start from the
// consistent gluing made by doubled_tetrahedron and spoil one field before the check runs. The
// triangulations stay owned by the test, which frees each one itself.
const Permutation swap01 = 0xE1;  // 1023
const Permutation swap23 = 0xB4;  // 0132
// A Permutation packs the image of vertex i into bits 2i and 2i+1. 0x39 is 00 11 10 01 in binary,
// so 0 goes to 1, 1 to 2, 2 to 3 and 3 to 0; the digits 1230 list those images from vertex 0
// upwards.
const Permutation cycle = 0x39;   // 1230

// Two tetrahedra glued face f to face f by the identity.
Triangulation *doubled_tetrahedron()
{
    Triangulation *m = new_unglued_triangulation(2);
    // Only tetrahedron 0 is named as the source, so glue_face has to fill in the matching face of
    // tetrahedron 1 as well. The caller frees the result.
    for (int f = 0; f < 4; f++)
        glue_face(tet_at(m, 0), f, tet_at(m, 1), identity_permutation);
    return m;
}
}  // namespace

TEST(Numbering, TetrahedraAndEdgeClassesInListOrder)
{
    Triangulation *m = new_unglued_triangulation(3);
    for (int k = 0; k < 4; k++) {
        EdgeClass *e = my_new<EdgeClass>(1);
        initialize_edge_class(e);
        // A deliberately wrong index, so the later comparison passes only if
        // number_the_edge_classes overwrites it.
        e->index = 77;
        // Inserted at the front, so list order is the reverse of creation.
        insert_edge_class_before(e, m->edge_list_begin.next);
    }
    EXPECT_EQ(count_the_edge_classes(m), 4);
    EXPECT_EQ(count_the_tetrahedra(m), 3);
    EXPECT_EQ(count_the_cusps(m), 0);
    number_the_tetrahedra(m);
    number_the_edge_classes(m);
    int k = 0;
    for (Tetrahedron *t : all_tetrahedra(m))
        EXPECT_EQ(t->index, k++);
    k = 0;
    for (EdgeClass *e : all_edge_classes(m))
        EXPECT_EQ(e->index, k++);
    free_triangulation(m);

    Triangulation *empty = new_unglued_triangulation(0);
    EXPECT_EQ(count_the_edge_classes(empty), 0);
    EXPECT_EQ(count_the_tetrahedra(empty), 0);
    free_triangulation(empty);

    // F2L: one tetrahedron, three edge classes, two cusps.
    Triangulation *fixture = read_fixture("F2L.tri");
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(count_the_tetrahedra(fixture), 1);
    EXPECT_EQ(count_the_edge_classes(fixture), 3);
    EXPECT_EQ(count_the_cusps(fixture), 2);
    free_triangulation(fixture);
}

TEST(CheckNeighborsAndGluings, ConsistentGluingsPass)
{
    Triangulation *m = new_unglued_triangulation(1);
    Tetrahedron *t = tet_at(m, 0);
    // swap01 sends 0 to 1 and is its own inverse, so the same permutation serves both directions;
    // swap23 does the same for faces 2 and 3.
    glue_face(t, 0, t, swap01);  // face 0 to face 1 of itself
    glue_face(t, 2, t, swap23);
    ChildResult r = run_in_child([m] { check_neighbors_and_gluings(m); });
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    free_triangulation(m);

    Triangulation *d = doubled_tetrahedron();
    glue_face(tet_at(d, 0), 2, tet_at(d, 1), cycle);  // face 2 to face 3
    // This must be the inverse of cycle: it sends 3 to 2, so face 3 reaches the face of
    // tetrahedron 1 that the previous call left over. Both calls replace the identity gluings of
    // faces 2 and 3.
    glue_face(tet_at(d, 0), 3, tet_at(d, 1), inverse_permutation[cycle]);
    r = run_in_child([d] { check_neighbors_and_gluings(d); });
    EXPECT_EQ(r.exit_status, 0) << r.err;
    free_triangulation(d);

    Triangulation *fixture = read_triangulation_text(file_contents(test_data_path("F2L.tri")));
    ASSERT_NE(fixture, nullptr);
    r = run_in_child([fixture] { check_neighbors_and_gluings(fixture); });
    EXPECT_EQ(r.exit_status, 0) << r.err;
    free_triangulation(fixture);
}

struct BadGluingCase {
    const char *name;
    void (*spoil)(Triangulation *m);
    const char *notice;
};

// The notices name the face from which the contradiction is first seen, not the field that was
// changed. Spoiling tetrahedron 1 is therefore still reported from tetrahedron 0, which comes
// first in the list. Both permutations used here fix the face they are stored on, so the neighbour
// test passes and only the gluing test can fail.
const BadGluingCase bad_gluings[] = {
    {"neighbour does not point back",
     [](Triangulation *m) { tet_at(m, 1)->neighbor[2] = tet_at(m, 1); },
     "inconsistent neighbor data, tet 0 face 2 to tet 1 face 2\n"},
    {"gluing back is not the inverse",
     [](Triangulation *m) { tet_at(m, 1)->gluing[3] = swap01; },
     "inconsistent gluing data, tet 0 face 3 to tet 1 face 3\n"},
    {"first bad face reported is in list order",
     [](Triangulation *m) {
         tet_at(m, 0)->gluing[1] = swap23;  // tet 0 face 1 now reaches tet 1 face 1, whose gluing is identity
     },
     "inconsistent gluing data, tet 0 face 1 to tet 1 face 1\n"},
    {"missing neighbour",
     [](Triangulation *m) { tet_at(m, 1)->neighbor[0] = nullptr; },
     "inconsistent neighbor data, tet 0 face 0 to tet 1 face 0\n"},
    {"empty neighbour field",
     [](Triangulation *m) { tet_at(m, 0)->neighbor[3] = nullptr; },
     "inconsistent neighbor data, tet 0 face 3 to tet -1 face 3\n"},
};

TEST(CheckNeighborsAndGluings, ContradictionIsFatal)
{
    for (const BadGluingCase &c : bad_gluings) {
        Triangulation *m = doubled_tetrahedron();
        c.spoil(m);
        ChildResult r = run_in_child([m] { check_neighbors_and_gluings(m); });
        EXPECT_EQ(r.exit_status, 1) << c.name;
        // Standard error must hold exactly the specific notice followed by the general fatal
        // message, so a second notice for another bad face would fail the comparison.
        EXPECT_EQ(r.err, std::string(c.notice) +
                             "A fatal error has occurred in the function check_neighbors_and_gluings() in the file "
                             "triangulations.\n")
            << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        free_triangulation(m);
    }
}
