// Positioned tetrahedra: the start of a walk round an edge class, the three
// veers, and the comparison of two views.

#include <gtest/gtest.h>

#include "hand_built.h"
#include "lists.h"
#include "kernel.h"
#include "triangulations.h"
#include "test_support.h"

namespace {
bool four_distinct_faces(const PositionedTet &ptet)
{
    int seen = 0;
    for (int f : {ptet.near_face, ptet.left_face, ptet.right_face, ptet.bottom_face})
        if (f >= 0 && f < 4)
            seen |= 1 << f;
    return seen == 15;
}

// One tetrahedron, face 0 glued to face 1 by the even 3-cycle 1203 and face 2
// to face 3 by the odd transposition 0132.
Triangulation *one_tet_with_an_even_gluing()
{
    Triangulation *manifold = new_unglued_triangulation(1);
    Tetrahedron *tet = tet_at(manifold, 0);
    glue_face(tet, 0, tet, permutation_of("1203"));
    glue_face(tet, 2, tet, permutation_of("0132"));
    return manifold;
}
}

TEST(PositionedTet, WalkRoundEveryEdgeClassOfTheFixtures)
{
    for (const char *name : {"F1.tri", "F1L.tri", "F2L.tri"}) {
        SCOPED_TRACE(name);
        Triangulation *manifold = read_triangulation_text(file_contents(test_data_path(name)));
        ASSERT_NE(manifold, nullptr);
        for (EdgeClass *edge : all_edge_classes(manifold)) {
            PositionedTet start, ptet;
            set_left_edge(edge, &start);
            EXPECT_EQ(start.tet, edge->incident_tet);
            EXPECT_EQ(edge_between_faces[start.near_face][start.left_face], edge->incident_edge_index);
            EXPECT_LT(start.near_face, start.left_face);
            EXPECT_TRUE(four_distinct_faces(start));
            EXPECT_EQ(start.orientation, right_handed);
            ptet = start;
            int steps = 0;
            do {
                EXPECT_EQ(ptet.tet->edge_class[edge_between_faces[ptet.near_face][ptet.left_face]], edge);
                EXPECT_TRUE(four_distinct_faces(ptet));
                veer_left(&ptet);
                steps++;
            } while (!same_positioned_tet(&ptet, &start) && steps <= 6 * manifold->num_tetrahedra);
            EXPECT_EQ(steps, edge->order);

            // Turning the other way round the edge between near and right
            // goes round that edge's class.
            ptet = start;
            EdgeClass *right_class = start.tet->edge_class[edge_between_faces[start.near_face][start.right_face]];
            steps = 0;
            do {
                EXPECT_EQ(ptet.tet->edge_class[edge_between_faces[ptet.near_face][ptet.right_face]], right_class);
                veer_right(&ptet);
                steps++;
            } while (!same_positioned_tet(&ptet, &start) && steps <= 6 * manifold->num_tetrahedra);
            EXPECT_EQ(steps, right_class->order);

            // Crossing the near face twice comes back to the same view.
            ptet = start;
            veer_backwards(&ptet);
            EXPECT_TRUE(four_distinct_faces(ptet));
            veer_backwards(&ptet);
            EXPECT_EQ(same_positioned_tet(&ptet, &start), TRUE);
            EXPECT_EQ(ptet.bottom_face, start.bottom_face);
            EXPECT_EQ(ptet.orientation, right_handed);
        }
        free_triangulation(manifold);
    }
}

TEST(PositionedTet, VeersMapFacesThroughTheGluing)
{
    Triangulation *manifold = one_tet_with_an_even_gluing();
    Tetrahedron *tet = tet_at(manifold, 0);
    // Left face 0 carries the even gluing 1203: faces 2, 0, 1, 3 go to 0, 1, 2, 3.
    PositionedTet ptet = {tet, 2, 0, 1, 3, right_handed};
    veer_left(&ptet);
    EXPECT_EQ(ptet.tet, tet);
    EXPECT_EQ(ptet.near_face, 1);   // image of the old left face 0
    EXPECT_EQ(ptet.left_face, 0);   // image of the old near face 2
    EXPECT_EQ(ptet.right_face, 2);  // image of 1
    EXPECT_EQ(ptet.bottom_face, 3);
    EXPECT_EQ(ptet.orientation, left_handed);

    // Right face 2 carries the odd gluing 0132: the orientation stays.
    ptet = {tet, 0, 1, 2, 3, right_handed};
    veer_right(&ptet);
    EXPECT_EQ(ptet.near_face, 3);
    EXPECT_EQ(ptet.right_face, 0);
    EXPECT_EQ(ptet.left_face, 1);
    EXPECT_EQ(ptet.bottom_face, 2);
    EXPECT_EQ(ptet.orientation, right_handed);

    // Near face 1 carries the inverse of 1203, 2013; left and right swap roles.
    ptet = {tet, 1, 2, 3, 0, left_handed};
    veer_backwards(&ptet);
    EXPECT_EQ(ptet.near_face, 0);   // 2013 takes 1 to 0
    EXPECT_EQ(ptet.left_face, 3);   // image of the old right face 3
    EXPECT_EQ(ptet.right_face, 1);  // image of the old left face 2
    EXPECT_EQ(ptet.bottom_face, 2); // image of 0
    EXPECT_EQ(ptet.orientation, right_handed);
    free_triangulation(manifold);
}

TEST(PositionedTet, SameViewIgnoresOrientationAndBottom)
{
    Tetrahedron tets[2];
    PositionedTet a = {&tets[0], 0, 1, 2, 3, right_handed};
    PositionedTet b = a;
    b.orientation = left_handed;
    EXPECT_EQ(same_positioned_tet(&a, &b), TRUE);
    b.bottom_face = 1;
    EXPECT_EQ(same_positioned_tet(&a, &b), TRUE);
    const PositionedTet different[] = {
        {&tets[1], 0, 1, 2, 3, right_handed},
        {&tets[0], 1, 0, 2, 3, right_handed},
        {&tets[0], 0, 2, 1, 3, right_handed},
        {&tets[0], 0, 1, 3, 2, right_handed},
    };
    for (PositionedTet c : different)
        EXPECT_EQ(same_positioned_tet(&a, &c), FALSE);
}
