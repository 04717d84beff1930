// The debug dump, byte for byte: the combinatorial section, the cusps, and
// the second section in its shared form (Gram data and tilts) and in dedup's
// (dihedral angles).

#include <string>

#include <gtest/gtest.h>

#include "dedup_forms.h"
#include "kernel.h"
#include "triangulations.h"
#include "test_support.h"
#include "triangulation_text.h"

namespace {
// Two tetrahedra glued face f to face f by the identity, with hand-set edge
// classes, cusps and solver data (the dump reads, it does not check).
struct DumpFixture {
    // Owned by the fixture, whose destructor frees it together with the records inserted into its
    // lists.
    Triangulation *m;
    DumpFixture()
    {
        m = my_new<Triangulation>(1);
        initialize_triangulation(m);
        m->num_tetrahedra = 2;
        Tetrahedron *t[2];
        for (int k = 0; k < 2; k++) {
            t[k] = my_new<Tetrahedron>(1);
            initialize_tetrahedron(t[k]);
            t[k]->index = 99;  // the dump numbers them itself
            insert_tetrahedron_before(t[k], &m->tet_list_end);
        }
        for (int f = 0; f < 4; f++) {
            // A permutation packs four images of two bits, vertex 0 lowest: 0xE4 is 11 10 01 00 in
            // binary, which sends 0, 1, 2, 3 to themselves.
            t[0]->neighbor[f] = t[1];
            t[1]->neighbor[f] = t[0];
            t[0]->gluing[f] = t[1]->gluing[f] = 0xE4;
        }
        // Changed on one side only, so the two directions of this face disagree and the expected
        // text shows 3210 under tetrahedron 1 alone.
        t[1]->gluing[2] = 0x1B;  // 3210, to see the order of the digits

        EdgeClass *e[2];
        for (int k = 0; k < 2; k++) {
            e[k] = my_new<EdgeClass>(1);
            initialize_edge_class(e[k]);
            insert_edge_class_before(e[k], &m->edge_list_end);
        }
        // The singular class prints its singular_index in the labels row; the other class, left
        // non-singular, prints a star.
        e[0]->order = 4;
        e[0]->is_singular = TRUE;
        e[0]->singular_index = 2;
        e[1]->order = 8;
        // Edges 0 and 3 belong to the first class and the other four to the second, hence the
        // orders 4 8 8 4 8 8.
        for (int k = 0; k < 2; k++)
            for (int i = 0; i < 6; i++)
                t[k]->edge_class[i] = i % 3 == 0 ? e[0] : e[1];

        Cusp *c[2];
        for (int k = 0; k < 2; k++) {
            c[k] = my_new<Cusp>(1);
            initialize_cusp(c[k]);
            insert_cusp_before(c[k], &m->cusp_list_end);
        }
        c[0]->index = 0;
        // Gives two handles, "(oo|)", followed by the cone points 2 and 0. A zero is printed like
        // any other value.
        c[0]->euler_characteristic = -2;
        c[0]->num_cone_points = 2;
        c[0]->cone_points = my_new<int>(2);
        c[0]->cone_points[0] = 2;
        c[0]->cone_points[1] = 0;
        c[1]->index = -1;
        c[1]->is_finite = TRUE;
        c[1]->euler_characteristic = 2;
        // The dump must not follow this count into cone_points; the expected line for cusp -1 ends
        // without a number.
        c[1]->num_cone_points = 1;  // a finite vertex: counted, no array
        // Vertices 0 and 1 take the cusp of their own tetrahedron's number, 2 and 3 the other one.
        // The rows are 0 0 -1 -1 and -1 -1 0 0, so a mix-up of vertices or tetrahedra shows.
        for (int k = 0; k < 2; k++)
            for (int v = 0; v < 4; v++)
                t[k]->cusp[v] = v < 2 ? c[k] : c[1 - k];

        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                t[0]->Gram_matrix[i][j] = i == j ? 1.0 : -0.5;
                // Sixteen different values, so swapped rows and columns would show: row 1, column
                // 2 holds 1.5, row 2, column 1 holds 2.25.
                t[0]->inverse_Gram_matrix[i][j] = i + 0.25 * j;
                t[1]->Gram_matrix[i][j] = 0.0;
                t[1]->inverse_Gram_matrix[i][j] = -1.0 / 3.0;
            }
        t[0]->tilt[0] = 0.5;
        t[0]->tilt[1] = -0.25;
        t[0]->tilt[2] = 1.0;
        // Tests rounding to six decimals, 1234.567892, in a column of twelve characters. The tilts
        // of the second tetrahedron keep their initial value.
        t[0]->tilt[3] = 1234.5678916;
        // Set for the second tetrahedron only. The first keeps its initial angles, which print as
        // 1.047198, pi/3 to six decimals.
        for (int i = 0; i < 6; i++)
            t[1]->dihedral_angle[ultimate][i] = 0.5 * i;
    }
    ~DumpFixture() { free_triangulation(m); }
};

// Expected in front of the second section in both forms, so it is written once.
const char combinatorics[] =
    "------------------------------------------------------\n"
    " tet 0:\n\n"
    "\tneighbours\n\ttet:\t     1     1     1     1\n"
    "\tcusps:\t     0     0    -1    -1\n"
    "\tgluing:\t  0123  0123  0123  0123\n\n"
    "\torders:\t     4     8     8     4     8     8\n"
    "\tlabels:\t     2     *     *     2     *     *\n\n"
    " tet 1:\n\n"
    "\tneighbours\n\ttet:\t     0     0     0     0\n"
    "\tcusps:\t    -1    -1     0     0\n"
    "\tgluing:\t  0123  0123  3210  0123\n\n"
    "\torders:\t     4     8     8     4     8     8\n"
    "\tlabels:\t     2     *     *     2     *     *\n\n"
    " Cusps:\n"
    "\t0:\t  (oo|)\t\t2\t0\t\n"
    "\t-1:\t  (|)\t\t\n"
    "\n------------------------------------------------------\n";

// The dump runs in a child process, so the renumbering it does to the tetrahedra stays there and
// the caller's triangulation is unchanged.
std::string dump_of(Triangulation *m)
{
    ChildResult r = run_in_child([m] { dump_triangulation(m); });
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    return r.out;
}
}  // namespace

TEST(DumpTriangulation, SharedFormPrintsGramDataAndTilts)
{
    DumpFixture fixture;
    // The heading "G 0:" comes twice, first over the Gram matrix and then over its inverse. The
    // initial tilts of tetrahedron 1 are wider than their column and so run together without
    // spaces.
    std::string expected = std::string(combinatorics) +
                           "G 0:\n"
                           "    1.000000   -0.500000   -0.500000   -0.500000\n"
                           "   -0.500000    1.000000   -0.500000   -0.500000\n"
                           "   -0.500000   -0.500000    1.000000   -0.500000\n"
                           "   -0.500000   -0.500000   -0.500000    1.000000\n"
                           "\n"
                           "G 0:\n"
                           "    0.000000    0.250000    0.500000    0.750000\n"
                           "    1.000000    1.250000    1.500000    1.750000\n"
                           "    2.000000    2.250000    2.500000    2.750000\n"
                           "    3.000000    3.250000    3.500000    3.750000\n"
                           "\n"
                           "tilts:\t    0.500000   -0.250000    1.000000 1234.567892\n"
                           "G 1:\n"
                           "    0.000000    0.000000    0.000000    0.000000\n"
                           "    0.000000    0.000000    0.000000    0.000000\n"
                           "    0.000000    0.000000    0.000000    0.000000\n"
                           "    0.000000    0.000000    0.000000    0.000000\n"
                           "\n"
                           "G 1:\n"
                           "   -0.333333   -0.333333   -0.333333   -0.333333\n"
                           "   -0.333333   -0.333333   -0.333333   -0.333333\n"
                           "   -0.333333   -0.333333   -0.333333   -0.333333\n"
                           "   -0.333333   -0.333333   -0.333333   -0.333333\n"
                           "\n"
                           "tilts:\t-100000000000000000.000000-100000000000000000.000000"
                           "-100000000000000000.000000-100000000000000000.000000\n";
    EXPECT_EQ(dump_of(fixture.m), expected);
}

TEST(DumpTriangulation, DedupFormPrintsDihedralAngles)
{
    DumpFixture fixture;
    std::string expected = std::string(combinatorics) +
                           "    1.047198    1.047198    1.047198    1.047198    1.047198    1.047198\n"
                           "    0.000000    0.500000    1.000000    1.500000    2.000000    2.500000\n";
    // Has to be in place before the dump, which chooses its second section by the forms in force.
    FormsScope scope(&dedup_forms);
    EXPECT_EQ(dump_of(fixture.m), expected);
}

TEST(DumpTriangulation, HandlesFollowTheEulerCharacteristic)
{
    struct HandleCase {
        int euler_characteristic;
        const char *line;
    };
    // The number of handles is 1 - euler_characteristic / 2 in integer division: -4 gives 1 + 2 =
    // 3, and 1 gives 1 - 0 = 1, where (2 - 1) / 2 would give none. For 4 the result is -1, which
    // prints no handle.
    const HandleCase cases[] = {
        {2, "\t0:\t  (|)\t\t\n"},
        {1, "\t0:\t  (o|)\t\t\n"},  // 1/2 truncates to 0
        {0, "\t0:\t  (o|)\t\t\n"},
        {-2, "\t0:\t  (oo|)\t\t\n"},
        {-4, "\t0:\t  (ooo|)\t\t\n"},
        {4, "\t0:\t  (|)\t\t\n"},
    };
    for (const HandleCase &c : cases) {
        Triangulation *m = my_new<Triangulation>(1);
        initialize_triangulation(m);
        Cusp *cusp = my_new<Cusp>(1);
        initialize_cusp(cusp);
        cusp->index = 0;
        cusp->euler_characteristic = c.euler_characteristic;
        // An array of length zero; the expected lines carry no cone points.
        cusp->cone_points = my_new<int>(0);
        insert_cusp_before(cusp, &m->cusp_list_end);
        std::string expected = std::string("------------------------------------------------------\n Cusps:\n") +
                               c.line + "\n------------------------------------------------------\n";
        EXPECT_EQ(dump_of(m), expected) << c.euler_characteristic;
        free_triangulation(m);
    }
}

TEST(DumpTriangulation, EmptyTriangulationPrintsOnlyTheFrame)
{
    Triangulation *m = my_new<Triangulation>(1);
    initialize_triangulation(m);
    const char expected[] = "------------------------------------------------------\n"
                            " Cusps:\n"
                            "\n------------------------------------------------------\n";
    EXPECT_EQ(dump_of(m), expected);
    // The forms differ in what they print for a tetrahedron, so without one the text stays the
    // same.
    FormsScope scope(&dedup_forms);
    EXPECT_EQ(dump_of(m), expected);
    free_triangulation(m);
}

TEST(DumpTriangulation, NumbersTheTetrahedra)
{
    DumpFixture fixture;
    // Pushes out text still buffered from before, which could otherwise end up in the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    // Called in this process and not through dump_of(), because the new indices must be visible
    // here afterwards.
    dump_triangulation(fixture.m);
    std::string out = testing::internal::GetCapturedStdout();
    // Comparing the beginning is enough here; other tests compare the full text.
    EXPECT_EQ(out.substr(0, 64), std::string(combinatorics).substr(0, 64));
    // The fixture set both indices to 99, so 0 and 1 can only come from the dump.
    EXPECT_EQ(fixture.m->tet_list_begin.next->index, 0);
    EXPECT_EQ(fixture.m->tet_list_begin.next->next->index, 1);
}

TEST(PrintPermutation, ImagesOfZeroToThree)
{
    struct PermutationCase {
        Permutation p;
        const char *text;
    };
    // 0x39 is 00 11 10 01 in binary; read from the low end, that sends 0 to 1, 1 to 2, 2 to 3 and
    // 3 to 0. 0x93 is its inverse, so printing preimages instead of images would swap the two
    // texts and fail.
    const PermutationCase cases[] = {{0xE4, "0123"}, {0x1B, "3210"}, {0x39, "1230"}, {0x93, "3012"}, {0xE1, "1023"}};
    for (const PermutationCase &c : cases) {
        ChildResult r = run_in_child([&c] { print_permutation(c.p); });
        EXPECT_EQ(r.out, c.text);
    }
}
