// Vertex classes: real and finite cusps, their counts, the Euler
// characteristics of their links (both forms), and finding a cusp by index.

#include <gtest/gtest.h>

#include <functional>

#include "dedup_forms.h"
#include "hand_built.h"
#include "lists.h"
#include "kernel.h"
#include "cusps.h"
#include "find_cusp.h"
#include "triangulations.h"
#include "test_support.h"

namespace {

// Removes every cusp record so the vertex classes can be built again.
void strip_cusps(Triangulation *manifold)
{
    // The list runs between two sentinel nodes held in the triangulation, so it is empty once the
    // begin sentinel points at the end one. Taking the first record each time means no pointer
    // into a freed record is ever followed.
    while (manifold->cusp_list_begin.next != &manifold->cusp_list_end) {
        Cusp *dead = manifold->cusp_list_begin.next;
        // The cone-point array is an allocation of its own and would leak if the record holding
        // its pointer were freed first.
        if (dead->cone_points != nullptr)
            my_free(dead->cone_points);
        // Unlinking has to come before my_free, because it works through the links stored in the
        // record itself.
        remove_cusp(dead);
        my_free(dead);
    }
    // The corners still point at the freed records. Null is also what marks a vertex as having no
    // cusp yet, which create_fake_cusps goes by and create_cusps insists on.
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            tet->cusp[v] = nullptr;
    // All three counts must be zero, since create_cusps refuses a triangulation in which even one
    // of them is not.
    manifold->num_cusps = manifold->num_or_cusps = manifold->num_nonor_cusps = 0;
}

std::string fatal_line(const char *function, const char *file)
{
    // Callers compare the child's whole error output for equality, so the closing full stop and
    // the newline are part of the expected text.
    return std::string("A fatal error has occurred in the function ") + function + "() in the file " + file + ".\n";
}
}

TEST(Cusps, OneCuspAtAllEightCorners)
{
    Triangulation *manifold = read_fixture("F1.tri");
    ASSERT_NE(manifold, nullptr);
    ASSERT_EQ(list_count(all_cusps(manifold)), 1);
    Cusp *cusp = cusp_at(manifold, 0);
    EXPECT_EQ(cusp->index, 0);
    EXPECT_EQ(cusp->is_finite, FALSE);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            EXPECT_EQ(tet->cusp[v], cusp);
    free_triangulation(manifold);
}

TEST(Cusps, VertexClassesFollowTheGluings)
{
    // F2L: faces u/v glued with vertices 0 and 1 swapped, w/x with 2 and 3.
    Triangulation *manifold = read_fixture("F2L.tri");
    ASSERT_NE(manifold, nullptr);
    Tetrahedron *tet = tet_at(manifold, 0);
    EXPECT_EQ(tet->cusp[0], cusp_at(manifold, 0));
    EXPECT_EQ(tet->cusp[1], cusp_at(manifold, 0));
    EXPECT_EQ(tet->cusp[2], cusp_at(manifold, 1));
    EXPECT_EQ(tet->cusp[3], cusp_at(manifold, 1));
    EXPECT_EQ(cusp_at(manifold, 1)->index, 1);

    // Rebuilt as finite vertices: the same classes, indices -1, -2.
    strip_cusps(manifold);
    // Finite vertices are numbered downwards from -1 in the order their classes are met, which
    // keeps their indices apart from those of real cusps, numbered upwards from 0.
    create_fake_cusps(manifold);
    ASSERT_EQ(list_count(all_cusps(manifold)), 2);
    EXPECT_EQ(cusp_at(manifold, 0)->index, -1);
    EXPECT_EQ(cusp_at(manifold, 1)->index, -2);
    EXPECT_EQ(cusp_at(manifold, 0)->is_finite, TRUE);
    EXPECT_EQ(cusp_at(manifold, 1)->is_finite, TRUE);
    EXPECT_EQ(tet->cusp[1], cusp_at(manifold, 0));
    EXPECT_EQ(tet->cusp[2], cusp_at(manifold, 1));
    // strip_cusps left the counts at zero, so they are taken again from the list before being
    // read; finite vertices count towards num_cusps too.
    count_cusps(manifold);
    EXPECT_EQ(manifold->num_cusps, 2);

    // Only vertices still without a cusp become finite vertices.
    strip_cusps(manifold);
    // Makes a real cusp of index 0 starting from vertex 2 alone. Vertex 3 is in the same class and
    // must receive it through the gluings, leaving only vertices 0 and 1 for create_fake_cusps.
    create_one_cusp(manifold, tet, FALSE, 2, 0);
    create_fake_cusps(manifold);
    ASSERT_EQ(list_count(all_cusps(manifold)), 2);
    EXPECT_EQ(tet->cusp[3]->index, 0);
    EXPECT_EQ(tet->cusp[0]->index, -1);
    EXPECT_EQ(tet->cusp[0]->is_finite, TRUE);
    free_triangulation(manifold);
}

TEST(Cusps, CreateCuspsRefusesExistingCusps)
{
    struct Case {
        const char *name;
        // Applied to a freshly stripped triangulation, so each case breaks exactly one of the
        // conditions and must be caught by that condition alone.
        std::function<void(Triangulation *)> spoil;
    };
    const Case cases[] = {
        {"num_cusps", [](Triangulation *m) { m->num_cusps = 1; }},
        {"num_or_cusps", [](Triangulation *m) { m->num_or_cusps = 1; }},
        {"num_nonor_cusps", [](Triangulation *m) { m->num_nonor_cusps = 1; }},
        {"cusp list", [](Triangulation *m) {
             Cusp *cusp = my_new<Cusp>(1);
             initialize_cusp(cusp);
             // Inserting the record touches neither the counts nor the tetrahedra, so a non-empty
             // list is the only thing left to object to.
             insert_cusp_before(cusp, &m->cusp_list_end);
         }},
        {"a tetrahedron's cusp", [](Triangulation *m) {
             // Static, so that the pointer stored in the tetrahedron still refers to a live object
             // after the lambda returns.
             static Cusp stray;
             tet_at(m, 1)->cusp[3] = &stray;
         }},
    };
    for (const Case &c : cases) {
        // A fatal error ends the process, so each case runs in a child and the parent checks its
        // exit status and error output.
        ChildResult result = run_in_child([&] {
            Triangulation *manifold = read_fixture("F1.tri");
            strip_cusps(manifold);
            c.spoil(manifold);
            create_cusps(manifold);
        });
        EXPECT_EQ(result.exit_status, 1) << c.name;
        EXPECT_EQ(result.err, fatal_line("error_check_for_create_cusps", "cusps")) << c.name;
    }
}

TEST(Cusps, CountByTopology)
{
    // No tetrahedra are needed, because the counting goes by the cusp list alone.
    Triangulation *manifold = new_unglued_triangulation(0);
    const CuspTopology topologies[] = {torus_cusp, Klein_bottle_cusp, cusp_topology_unknown,
                                       orbifold_cusp_2, Klein_bottle_cusp};
    for (CuspTopology topology : topologies) {
        Cusp *cusp = my_new<Cusp>(1);
        initialize_cusp(cusp);
        cusp->topology = topology;
        insert_cusp_before(cusp, &manifold->cusp_list_end);
    }
    // A finite cusp is still counted: the total of 5 is the two Klein bottles plus the torus, the
    // unknown and the orbifold cusp.
    cusp_at(manifold, 0)->is_finite = TRUE;
    count_cusps(manifold);
    EXPECT_EQ(manifold->num_cusps, 5);
    EXPECT_EQ(manifold->num_nonor_cusps, 2);
    EXPECT_EQ(manifold->num_or_cusps, 3) << "unknown topology counts as orientable";
    free_triangulation(manifold);
}

TEST(Cusps, EulerCharacteristicsOfTheLinks)
{
    struct Case {
        const char *fixture;
        std::vector<int> euler_characteristic;
    };
    // A torus link for F1, two spheres for F2L.
    const Case cases[] = {{"F1.tri", {0}}, {"F1L.tri", {0}}, {"F2L.tri", {2, 2}}};
    for (const KernelForms *forms : {&shared_forms, &dedup_forms}) {
        // Opened before the reading and closed after the release, so one triangulation is read,
        // computed and freed under the same forms.
        FormsScope scope(forms);
        for (const Case &c : cases) {
            Triangulation *manifold = read_fixture(c.fixture);
            ASSERT_NE(manifold, nullptr);
            // An impossible value, so a result left over from the reading cannot pass for a
            // computed one.
            for (Cusp *cusp : all_cusps(manifold))
                cusp->euler_characteristic = 99;
            compute_cusp_Euler_characteristics(manifold);
            for (size_t k = 0; k < c.euler_characteristic.size(); k++)
                EXPECT_EQ(cusp_at(manifold, static_cast<int>(k))->euler_characteristic, c.euler_characteristic[k])
                    << forms->program << " " << c.fixture;
            free_triangulation(manifold);
        }
    }
}

namespace {
// F1 with one corner given a cusp of its own: that cusp's doubled count is
// -1 (one corner, no edge end), an odd count.
Triangulation *F1_with_a_lone_corner()
{
    Triangulation *manifold = read_fixture("F1.tri");
    Cusp *lone = my_new<Cusp>(1);
    initialize_cusp(lone);
    lone->index = 1;
    insert_cusp_before(lone, &manifold->cusp_list_end);
    // Only the corner moves; the edge ends stay with the first cusp. With each edge end counting
    // two and each corner taking one away, that cusp goes from 2 * 4 - 8 = 0 to 2 * 4 - 7 = 1.
    tet_at(manifold, 0)->cusp[0] = lone;
    return manifold;
}
}

TEST(Cusps, OddCountTruncatesInTheSharedFormAndIsFatalInDedup)
{
    Triangulation *manifold = F1_with_a_lone_corner();
    compute_cusp_Euler_characteristics(manifold);
    EXPECT_EQ(cusp_at(manifold, 1)->euler_characteristic, 0) << "-1 / 2 truncates toward zero";
    EXPECT_EQ(cusp_at(manifold, 0)->euler_characteristic, 0) << "8 - 7 = 1, halved to 0";
    free_triangulation(manifold);

    ChildResult result = run_in_child([] {
        // The scope is opened inside the child, so the parent's forms are not touched when the
        // fatal error ends that process.
        FormsScope scope(&dedup_forms);
        compute_cusp_Euler_characteristics(F1_with_a_lone_corner());
    });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, fatal_line("compute_cusp_Euler_characteristics", "cusps"));
}

TEST(Cusps, MarkFakeCusps)
{
    Triangulation *manifold = read_fixture("F2L.tri");
    ASSERT_NE(manifold, nullptr);
    // Both links are spheres, so both cusps turn finite and their indices 0 and 1 are overwritten.
    // The result is TRUE when at least one finite vertex was found.
    EXPECT_EQ(mark_fake_cusps(manifold), TRUE);
    EXPECT_EQ(cusp_at(manifold, 0)->is_finite, TRUE);
    EXPECT_EQ(cusp_at(manifold, 0)->index, -1);
    EXPECT_EQ(cusp_at(manifold, 1)->is_finite, TRUE);
    EXPECT_EQ(cusp_at(manifold, 1)->index, -2);
    free_triangulation(manifold);

    // A torus cusp stays real; a cusp marked finite before becomes real again.
    manifold = read_fixture("F1.tri");
    // The stale flag and index must both be replaced: finiteness is decided afresh from the link,
    // and real cusps are renumbered from 0.
    cusp_at(manifold, 0)->is_finite = TRUE;
    cusp_at(manifold, 0)->index = -4;
    EXPECT_EQ(mark_fake_cusps(manifold), FALSE);
    EXPECT_EQ(cusp_at(manifold, 0)->is_finite, FALSE);
    EXPECT_EQ(cusp_at(manifold, 0)->index, 0);
    free_triangulation(manifold);
}

TEST(Cusps, FindCusp)
{
    Triangulation *manifold = read_fixture("F2L.tri");
    ASSERT_NE(manifold, nullptr);
    EXPECT_EQ(find_cusp(manifold, 0), cusp_at(manifold, 0));
    EXPECT_EQ(find_cusp(manifold, 1), cusp_at(manifold, 1));
    // The first in list order wins.
    cusp_at(manifold, 1)->index = 0;
    EXPECT_EQ(find_cusp(manifold, 0), cusp_at(manifold, 0));
    free_triangulation(manifold);

    // The fixture's indices are 0 and 1, so 2 is the first that matches no cusp, and the search
    // ends in a fatal error instead of returning null.
    ChildResult result = run_in_child([] { find_cusp(read_fixture("F2L.tri"), 2); });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, fatal_line("find_cusp", "find_cusp"));
}
