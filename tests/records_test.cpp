// Constructors, list discipline, release, the allocator and the callbacks.

#include <gtest/gtest.h>

#include <cstdio>

#include "kernel.h"
#include "triangulations.h"
#include "test_support.h"

// Checks the values the initializers give to new records, the order and links of the
// sentinel-bounded lists, what free_triangulation releases, and how the counted allocator and the
// callbacks behave. Heap balance is judged by reading malloc_calls() before and after, so a test
// compares with its own starting count and not with zero. Code that ends the process or writes to
// the standard streams runs through run_in_child, and the parent judges the exit status and the
// captured output.
TEST(Records, TetrahedronDefaults)
{
    Tetrahedron *tet = my_new<Tetrahedron>(1);
    initialize_tetrahedron(tet);
    for (int s = 0; s < 2; s++)
        for (int e = 0; e < 6; e++) {
            // pi / 3 to within rounding, the dihedral angle of a regular ideal tetrahedron.
            // EXPECT_EQ compares exactly: computing pi / 3 in doubles gives the neighbouring
            // 1.0471975511965976, which would fail here.
            EXPECT_EQ(tet->dihedral_angle[s][e], 1.0471975511965979);
            EXPECT_EQ(tet->use_orientation_parameter[s][e], FALSE);
        }
    for (int f = 0; f < 4; f++) {
        EXPECT_EQ(tet->tilt[f], -1e17);
        EXPECT_EQ(tet->generator_index[f], -1);
        EXPECT_EQ(tet->generator_parity[f], parity_unset);
        EXPECT_EQ(tet->generator_status[f], generator_unassigned);
        EXPECT_EQ(tet->neighbor[f], nullptr);
        EXPECT_EQ(tet->corner[f].real, 0.0);
    }
    for (int e = 0; e < 6; e++)
        EXPECT_EQ(tet->edge_orientation[e], orientation_unset);
    EXPECT_EQ(tet->orientation_parameter[ultimate], 100.0);
    EXPECT_EQ(tet->orientation_parameter[penultimate], 100.0);
    EXPECT_EQ(tet->generator_path, -2);
    EXPECT_EQ(tet->extra, nullptr);
    my_free(tet);
}

TEST(Records, EdgeClassAndCuspDefaults)
{
    // An initializer fills storage the caller provides, so a record on the stack works as well as
    // one from my_new.
    EdgeClass edge;
    initialize_edge_class(&edge);
    EXPECT_EQ(edge.is_singular, FALSE);
    EXPECT_EQ(edge.singular_index, -1);
    EXPECT_EQ(edge.singular_order, 1.0);
    EXPECT_EQ(edge.inner_product[ultimate], -1.0);
    EXPECT_EQ(edge.inner_product[penultimate], -1.0);
    EXPECT_EQ(edge.incident_edge_index, -1);
    EXPECT_EQ(edge.num_incident_generators, -1);
    EXPECT_EQ(edge.order, 0);

    Cusp cusp;
    initialize_cusp(&cusp);
    // An unnumbered cusp holds 255, not the -1 of the edge class fields, so a test for a negative
    // index does not recognise it.
    EXPECT_EQ(cusp.index, 255);
    EXPECT_EQ(cusp.inner_product[ultimate], 0.5);
    EXPECT_EQ(cusp.inner_product[penultimate], 0.5);
    EXPECT_EQ(cusp.topology, cusp_topology_unknown);
    EXPECT_EQ(cusp.is_complete, TRUE);
    EXPECT_EQ(cusp.displacement, 0.0);
    EXPECT_EQ(cusp.displacement_exp, 1.0);
    EXPECT_EQ(cusp.num_cone_points, 0);
    EXPECT_EQ(cusp.cone_points, nullptr);
    EXPECT_EQ(cusp.is_finite, FALSE);
}

TEST(Records, EmptyTriangulationHasEmptyListsAndFreesOneBlock)
{
    int before = malloc_calls();
    Triangulation *manifold = my_new<Triangulation>(1);
    initialize_triangulation(manifold);
    // An empty list is its two sentinels pointing at each other; the outer links stay null, which
    // marks both ends of a walk.
    EXPECT_EQ(manifold->tet_list_begin.next, &manifold->tet_list_end);
    EXPECT_EQ(manifold->tet_list_end.prev, &manifold->tet_list_begin);
    EXPECT_EQ(manifold->tet_list_begin.prev, nullptr);
    EXPECT_EQ(manifold->tet_list_end.next, nullptr);
    EXPECT_EQ(manifold->edge_list_begin.next, &manifold->edge_list_end);
    EXPECT_EQ(manifold->cusp_list_begin.next, &manifold->cusp_list_end);
    EXPECT_EQ(manifold->orientability, orientability_unknown);
    EXPECT_EQ(manifold->solution_type[complete], solution_none);
    EXPECT_EQ(manifold->solution_type[filled], solution_none);
    EXPECT_EQ(manifold->approach_value, 1.0);
    // Sentinels carry their kind's defaults.
    EXPECT_EQ(manifold->tet_list_begin.tilt[0], -1e17);
    EXPECT_EQ(manifold->cusp_list_end.index, 255);
    free_triangulation(manifold);
    // The sentinels are members of the Triangulation, so the one my_new above is matched by one
    // release.
    EXPECT_EQ(malloc_calls(), before);
    free_triangulation(nullptr);
}

TEST(Records, ConstructorsAppendBeforeTheEndSentinel)
{
    Triangulation *manifold = my_new<Triangulation>(1);
    initialize_triangulation(manifold);
    Tetrahedron *tets[3];
    // The loop variable is a reference to the array slot, so the new pointers are kept for the
    // comparison below.
    for (Tetrahedron *&tet : tets) {
        tet = my_new<Tetrahedron>(1);
        initialize_tetrahedron(tet);
        // Inserting before the end sentinel appends, so list order is creation order.
        insert_tetrahedron_before(tet, &manifold->tet_list_end);
    }
    Tetrahedron *walk = manifold->tet_list_begin.next;
    for (Tetrahedron *tet : tets) {
        EXPECT_EQ(walk, tet);
        // A forward walk alone would miss a wrong back link; this checks prev from the next node,
        // the end sentinel included.
        EXPECT_EQ(walk->next->prev, walk);
        walk = walk->next;
    }
    EXPECT_EQ(walk, &manifold->tet_list_end);
    // The insertion is handed list nodes and not the manifold, so the count is set by hand.
    manifold->num_tetrahedra = 3;
    free_triangulation(manifold);
}

TEST(Records, FreeReleasesShapesHistoriesAndAttachments)
{
    int before = malloc_calls();
    Triangulation *manifold = my_new<Triangulation>(1);
    initialize_triangulation(manifold);
    Tetrahedron *tet = my_new<Tetrahedron>(1);
    initialize_tetrahedron(tet);
    insert_tetrahedron_before(tet, &manifold->tet_list_end);
    // The filled shape is left unset, so the release must cope with one structure present and the
    // other absent.
    tet->shape[complete] = my_new<TetShape>(1);
    for (int k = 0; k < 3; k++) {
        ShapeInversion *node = my_new<ShapeInversion>(1);
        node->wide_angle = static_cast<EdgeIndex>(k);
        // Pushes at the front, giving wide angles 2, 1, 0. The chain ends in null only because
        // initialize_tetrahedron cleared the history first.
        node->next = tet->shape_history[filled];
        tet->shape_history[filled] = node;
    }
    tet->canonize_info = my_new<CanonizeInfo>(1);
    tet->cross_section = my_new<VertexCrossSections>(1);
    tet->cusp_nbhd_position = my_new<CuspNbhdPosition>(1);
    tet->extra = my_malloc(16);

    Cusp *cusp = my_new<Cusp>(1);
    initialize_cusp(cusp);
    insert_cusp_before(cusp, &manifold->cusp_list_end);
    cusp->num_cone_points = 2;
    cusp->cone_points = my_new<int>(2);
    // A one-side circular fundamental domain with both words set.
    FundamentalEdge *side = my_new<FundamentalEdge>(1);
    // The domain is circular: a release loop that waits for a null next would not end, so it has
    // to recognise the side it began with.
    side->next = side;
    side->inclusion_map = my_new<int>(1);
    side->simplified_generator = my_new<int>(1);
    cusp->fundamental_domain = side;

    manifold->name = static_cast<char *>(my_malloc(4));
    free_triangulation(manifold);
    // Sixteen blocks were taken: manifold, tetrahedron, shape, three inversions, four attachments,
    // cusp, cone points, side, its two words and the name. One missed or freed twice shifts the
    // count.
    EXPECT_EQ(malloc_calls(), before);
}

TEST(Allocator, ZeroBytesGetsOneCountedBlock)
{
    int before = malloc_calls();
    unsigned char *block = static_cast<unsigned char *>(my_malloc(0));
    // A request for zero bytes must still yield a byte that can be written.
    block[0] = 7;
    EXPECT_EQ(malloc_calls(), before + 1);
    my_free(block);
    EXPECT_EQ(malloc_calls(), before);
    // Freeing null must not lower the count, or later balances would be off by one.
    my_free(nullptr);
    EXPECT_EQ(malloc_calls(), before);
}

TEST(Allocator, VerifyUsageReportsMoreAndFewer)
{
    ChildResult more = run_in_child([] {
        for (int k = 0; k < 2; k++)
            my_malloc(1);
        verify_my_malloc_usage();
    });
    // The message reports the whole balance, so exactly 2 also requires that the child starts with
    // a count of zero.
    EXPECT_EQ(more.err, "Memory allocation error:\rThere were 2 more calls to my_malloc() than to my_free().\n");

    ChildResult fewer = run_in_child([] {
        // Three frees of blocks that did not come through my_malloc's count.
        for (int k = 0; k < 3; k++) {
            // This pair leaves the count where it was; the shortfall comes from the loop after it.
            void *block = my_malloc(1);
            my_free(block);
        }
        // Frees the starting balance as well as three more, so the count ends at -3 whatever it
        // was: an offset of 2 takes five frees.
        int offset = malloc_calls();
        for (int k = 0; k < 3 + offset; k++)
            my_free(std::malloc(1));
        verify_my_malloc_usage();
    });
    EXPECT_EQ(fewer.err, "Memory allocation error:\rThere were 3 fewer calls to my_malloc() than to my_free().\n");

    ChildResult balanced = run_in_child([] { verify_my_malloc_usage(); });
    EXPECT_EQ(balanced.err, "");
}

TEST(Callbacks, FatalErrorAndMemoryFull)
{
    ChildResult fatal = run_in_child([] {
        // Without a newline the text may still sit in the stdio buffer, so it reaches the parent
        // only if the process ends through a flushing exit.
        std::printf("partial row");
        uFatalError("bad file", "poo");
    });
    EXPECT_EQ(fatal.exit_status, 1);
    EXPECT_EQ(fatal.err, "A fatal error has occurred in the function bad file() in the file poo.\n");
    EXPECT_EQ(fatal.out, "partial row");  // exit() flushes what was written

    ChildResult memory = run_in_child([] { uAbortMemoryFull(); });
    // Status 2 sets memory exhaustion apart from the 1 of a fatal error.
    EXPECT_EQ(memory.exit_status, 2);
    EXPECT_EQ(memory.err, "out of memory\n");

    ChildResult notice = run_in_child([] {
        uAcknowledge("a notice");
        const char *responses[] = {"yes", "no"};
        int answer = uQuery("go on?", 2, responses, 1);
        std::fprintf(stderr, "%d", answer);
        EXPECT_EQ(uLongComputationContinues(), result_ok);
    });
    // The default response has index 1, so "no" is echoed as the answer; the final 1 is the
    // returned index printed by the test.
    EXPECT_EQ(notice.err, "a notice\nQ: go on?\nA:  no\n1");
}

TEST(Callbacks, HugeAllocationEndsWithStatusTwo)
{
    ChildResult result = run_in_child([] { my_malloc(static_cast<size_t>(-1) / 2); });
    EXPECT_EQ(result.exit_status, 2);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's allocator writes its own warning before returning null.
    ASSERT_GE(result.err.size(), 14u);
    // 14 is the length of the message with its newline. The assertion before it keeps the unsigned
    // subtraction from wrapping on shorter output.
    EXPECT_EQ(result.err.substr(result.err.size() - 14), "out of memory\n");
#else
    EXPECT_EQ(result.err, "out of memory\n");
#endif
}

// A count whose size in bytes overflows never reaches malloc with a
// wrapped-round, small size: it ends as memory exhaustion, and no block is
// counted.
TEST(Callbacks, TypedAllocationWhoseSizeOverflowsEndsWithStatusTwo)
{
    ChildResult result = run_in_child([] {
        int before = malloc_calls();
        // With a 64-bit size_t the count is 2^62 - 1; at 8 bytes each that needs 2^65 - 8 bytes,
        // more than size_t can hold.
        my_new<double>(static_cast<size_t>(-1) / 4);
        std::printf("%d", malloc_calls() - before);
    });
    EXPECT_EQ(result.exit_status, 2);
    // The printf stands after the allocation, so empty output shows that my_new did not return.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "out of memory\n");
}

TEST(Records, EulerCharacteristicOfBoundary)
{
    Triangulation *manifold = my_new<Triangulation>(1);
    initialize_triangulation(manifold);
    EXPECT_EQ(check_Euler_characteristic_of_boundary(manifold), result_ok);
    // Changes the count alone, with the lists still empty, so the check must depend on
    // num_tetrahedra to fail.
    manifold->num_tetrahedra = 1;
    EXPECT_EQ(check_Euler_characteristic_of_boundary(manifold), result_failed);
    manifold->num_tetrahedra = 0;
    free_triangulation(manifold);
}
