// Edge classes: building them from hand-made gluings, the bounded walk, the
// rebuild, and the orientations of tetrahedron edges relative to their class.

#include <gtest/gtest.h>

#include <unistd.h>

#include "hand_built.h"
#include "lists.h"
#include "kernel.h"
#include "edge_classes.h"
#include "triangulations.h"
#include "test_support.h"

namespace {
// One tetrahedron with face 0 glued to face 1 and face 2 to face 3.
Triangulation *one_tet(const char *gluing01, const char *gluing23)
{
    Triangulation *manifold = new_unglued_triangulation(1);
    Tetrahedron *tet = tet_at(manifold, 0);
    glue_face(tet, 0, tet, permutation_of(gluing01));
    glue_face(tet, 2, tet, permutation_of(gluing23));
    return manifold;
}

// The edge of nbr that the edge e of tet is glued to across face f.
int image_edge(Tetrahedron *tet, int f, int e)
{
    Permutation g = tet->gluing[f];
    return edge_between_vertices[evaluate_permutation(g, one_vertex_at_edge[e])]
                                [evaluate_permutation(g, other_vertex_at_edge[e])];
}

const char projective_plane_notice[] =
    "The triangulation has a cone-on-a-projective-plane singularity at the midpoint of an edge class.\n";
}

TEST(EdgeClasses, OneTetrahedronGluedToItself)
{
    // Odd face pairings, then even ones.
    for (const char *gluings : {"1023 0132", "1203 0231"}) {
        SCOPED_TRACE(gluings);
        const std::string pair(gluings);
        Triangulation *manifold = one_tet(pair.substr(0, 4).c_str(), pair.substr(5, 4).c_str());
        create_edge_classes(manifold);
        Tetrahedron *tet = tet_at(manifold, 0);
        int total = 0;
        for (EdgeClass *edge : all_edge_classes(manifold)) {
            total += edge->order;
            int members = 0;
            for (int e = 0; e < 6; e++)
                members += tet->edge_class[e] == edge;
            EXPECT_EQ(edge->order, members) << "a class met several times in one tetrahedron counts each";
            EXPECT_EQ(edge->incident_tet, tet);
            EXPECT_EQ(tet->edge_class[edge->incident_edge_index], edge);
            EXPECT_EQ(edge->is_singular, FALSE);
            EXPECT_EQ(edge->singular_index, -1);
            EXPECT_EQ(edge->singular_order, 1.0);
        }
        EXPECT_EQ(total, 6);
        // Classes are listed in the order of the first edge at which each is met.
        int previous = -1;
        for (EdgeClass *edge : all_edge_classes(manifold)) {
            EXPECT_GT(edge->incident_edge_index, previous);
            for (int e = 0; e < edge->incident_edge_index; e++)
                EXPECT_NE(tet->edge_class[e], edge);
            previous = edge->incident_edge_index;
        }
        // Across every face, an edge and its image lie in one class.
        for (int f = 0; f < 4; f++)
            for (int e = 0; e < 6; e++)
                if (one_face_at_edge[e] == f || other_face_at_edge[e] == f) {
                    EXPECT_EQ(tet->neighbor[f]->edge_class[image_edge(tet, f, e)], tet->edge_class[e]);
                }
        free_triangulation(manifold);
    }
}

TEST(EdgeClasses, ReplaceDropsSingularDataAndOldRecords)
{
    Triangulation *manifold = read_triangulation_text(file_contents(test_data_path("F1L.tri")));
    ASSERT_NE(manifold, nullptr);
    int before = malloc_calls();
    EdgeClass *old_first = edge_class_at(manifold, 0);
    ASSERT_EQ(old_first->is_singular, TRUE);
    replace_edge_classes(manifold);
    EXPECT_EQ(malloc_calls(), before);
    EXPECT_EQ(list_count(all_edge_classes(manifold)), 2);
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        EXPECT_EQ(edge->order, 6);
        EXPECT_EQ(edge->is_singular, FALSE);
        EXPECT_EQ(edge->singular_index, -1);
        EXPECT_EQ(edge->singular_order, 1.0);
    }
    EXPECT_EQ(edge_class_at(manifold, 0)->incident_tet, tet_at(manifold, 0));
    EXPECT_EQ(edge_class_at(manifold, 0)->incident_edge_index, 0);
    EXPECT_EQ(edge_class_at(manifold, 1)->incident_edge_index, 1);
    free_triangulation(manifold);
}

TEST(EdgeClasses, WalkThatNeverClosesIsFatal)
{
    // Tetrahedron 0 leads into tetrahedron 1, which leads only into itself:
    // the neighbours are not mutual and the walk never returns.
    ChildResult never_returns = run_in_child([] {
        alarm(10);
        Triangulation *manifold = new_unglued_triangulation(2);
        Tetrahedron *tet0 = tet_at(manifold, 0), *tet1 = tet_at(manifold, 1);
        for (int f = 0; f < 4; f++) {
            tet0->neighbor[f] = tet1;
            tet0->gluing[f] = identity_permutation;
            tet1->neighbor[f] = tet1;
            tet1->gluing[f] = identity_permutation;
        }
        create_edge_classes(manifold);
    });
    EXPECT_EQ(never_returns.exit_status, 1);
    EXPECT_EQ(never_returns.err, "A fatal error has occurred in the function create_one_edge_class() in the file edge_classes.\n");

    ChildResult unglued = run_in_child([] {
        create_edge_classes(new_unglued_triangulation(1));
    });
    EXPECT_EQ(unglued.exit_status, 1);
    EXPECT_EQ(unglued.err, "A fatal error has occurred in the function create_one_edge_class() in the file edge_classes.\n");
}

TEST(EdgeClasses, OrientationsFollowTheParityOfTheGluings)
{
    // Odd gluings only: every edge right-handed.
    Triangulation *manifold = read_triangulation_text(file_contents(test_data_path("F1.tri")));
    ASSERT_NE(manifold, nullptr);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int e = 0; e < 6; e++)
            EXPECT_EQ(tet->edge_orientation[e], right_handed);
    free_triangulation(manifold);

    // With even gluings, an edge and its image across a face agree exactly
    // when the gluing is odd, and each class's incident edge is right-handed.
    manifold = one_tet("1203", "0231");
    create_edge_classes(manifold);
    orient_edge_classes(manifold);
    Tetrahedron *tet = tet_at(manifold, 0);
    for (int f = 0; f < 4; f++)
        for (int e = 0; e < 6; e++) {
            if (one_face_at_edge[e] != f && other_face_at_edge[e] != f)
                continue;
            ASSERT_NE(tet->edge_orientation[e], orientation_unset);
            bool agree = tet->edge_orientation[e] == tet->edge_orientation[image_edge(tet, f, e)];
            EXPECT_EQ(agree, parity[tet->gluing[f]] == 1) << "face " << f << " edge " << e;
        }
    for (EdgeClass *edge : all_edge_classes(manifold))
        EXPECT_EQ(edge->incident_tet->edge_orientation[edge->incident_edge_index], right_handed);
    free_triangulation(manifold);
}

TEST(EdgeClasses, ProjectivePlaneAtAnEdgeMidpointIsFatal)
{
    // Face 0 glued to face 1 by 1032 takes edge {2,3} to itself reversed.
    ChildResult result = run_in_child([] {
        Triangulation *manifold = one_tet("1032", "0132");
        create_edge_classes(manifold);
        orient_edge_classes(manifold);
    });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, std::string(projective_plane_notice) +
                              "A fatal error has occurred in the function orient_edge_classes() in the file edge_classes.\n");
}
