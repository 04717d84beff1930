// The combinatorial tables, checked against what they are defined to mean:
// the vertex pairs of the six edges, face f opposite vertex f, and the
// permutation bytes whose image of i sits in bits 2i+1..2i.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kernel.h"

namespace {
// The numbering of edges by the vertex pairs they join.
const int edge_vertices[6][2] = {{2, 3}, {1, 3}, {1, 2}, {0, 3}, {0, 2}, {0, 1}};

bool edge_has_vertex(int e, int v) { return edge_vertices[e][0] == v || edge_vertices[e][1] == v; }

// An edge lies in face f exactly when it does not join vertex f.
bool edge_in_face(int e, int f) { return !edge_has_vertex(e, f); }

struct Images {
    int image[4];
    bool is_permutation;
};

// Takes any value from 0 to 255, two bits per image. E1 is 11 10 00 01, so 0, 1, 2, 3 go to 1, 0,
// 2, 3. Byte 00 sends all four to 0, which leaves seen[1] false and marks it as no permutation.
Images images_of(int byte)
{
    Images result;
    bool seen[4] = {false, false, false, false};
    for (int i = 0; i < 4; i++) {
        result.image[i] = (byte >> (2 * i)) & 3;
        seen[result.image[i]] = true;
    }
    result.is_permutation = seen[0] && seen[1] && seen[2] && seen[3];
    return result;
}

// Counts pairs standing in the wrong order; an even count means an even permutation. 1203 has two,
// 1 before 0 and 2 before 0.
int inversions(const int *sequence, int length)
{
    int count = 0;
    for (int i = 0; i < length; i++)
        for (int j = i + 1; j < length; j++)
            if (sequence[i] > sequence[j])
                count++;
    return count;
}

bool is_odd_arrangement(int a, int b, int c, int d)
{
    int sequence[4] = {a, b, c, d};
    return inversions(sequence, 4) % 2 == 1;
}

// The four indices 0 to 3 sum to 6, so three distinct ones leave the fourth: 0, 1 and 3 give 2.
int fourth_index(int a, int b, int c) { return 6 - a - b - c; }

// Writes the images of 0, 1, 2, 3 from left to right, the lowest bit pair first, so E1 reads 1023.
std::string digits_of(Permutation p)
{
    std::string text;
    for (int i = 0; i < 4; i++)
        text += static_cast<char>('0' + ((p >> (2 * i)) & 3));
    return text;
}
}

TEST(Tables, EdgeNumberingAndPairs)
{
    for (int e = 0; e < 6; e++) {
        EXPECT_EQ(edge3[e], edge3[5 - e]) << "opposite edges share their pair number";
        // Edges e and 5 - e are opposite, so six edges make three pairs; edges 1 and 4 both have
        // number 1.
        EXPECT_EQ(edge3[e], std::min(e, 5 - e));
        EXPECT_EQ(one_vertex_at_edge[e], edge_vertices[e][0]);
        EXPECT_EQ(other_vertex_at_edge[e], edge_vertices[e][1]);
        int faces[2], n = 0;
        // The scan runs upward, so the tables must list the lower face first. Edge 0 joins
        // vertices 2 and 3 and lies in faces 0 and 1.
        for (int f = 0; f < 4; f++)
            if (edge_in_face(e, f))
                faces[n++] = f;
        // Has to stop the test here, since with fewer than two hits faces would be read
        // uninitialised.
        ASSERT_EQ(n, 2);
        EXPECT_EQ(one_face_at_edge[e], faces[0]);
        EXPECT_EQ(other_face_at_edge[e], faces[1]);
        // Opposite edges join complementary vertex pairs.
        for (int v = 0; v < 4; v++)
            EXPECT_NE(edge_has_vertex(e, v), edge_has_vertex(5 - e, v));
    }
}

TEST(Tables, EdgesBetweenFacesAndVertices)
{
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++) {
            // Equal indices name no single edge or third face, and the tables mark that with 9.
            if (a == b) {
                EXPECT_EQ(edge_between_faces[a][b], 9);
                EXPECT_EQ(edge3_between_faces[a][b], 9);
                EXPECT_EQ(edge_between_vertices[a][b], 9);
                EXPECT_EQ(edge3_between_vertices[a][b], 9);
                EXPECT_EQ(remaining_face[a][b], 9);
                continue;
            }
            int in_faces = edge_between_faces[a][b];
            ASSERT_GE(in_faces, 0);
            ASSERT_LT(in_faces, 6);
            EXPECT_TRUE(edge_in_face(in_faces, a) && edge_in_face(in_faces, b));
            EXPECT_EQ(edge3_between_faces[a][b], edge3[in_faces]);

            int joining = edge_between_vertices[a][b];
            ASSERT_GE(joining, 0);
            ASSERT_LT(joining, 6);
            EXPECT_TRUE(edge_has_vertex(joining, a) && edge_has_vertex(joining, b));
            EXPECT_EQ(edge3_between_vertices[a][b], edge3[joining]);

            // Two faces remain besides a and b, and the odd arrangement picks one. For a = 0, b =
            // 1 the orders are 0123, even, and 0132, odd, so the entry is 3; swapping a and b
            // gives 2.
            int c = remaining_face[a][b];
            ASSERT_GE(c, 0);
            ASSERT_LT(c, 4);
            EXPECT_NE(c, a);
            EXPECT_NE(c, b);
            EXPECT_TRUE(is_odd_arrangement(a, b, c, fourth_index(a, b, c)));
        }
}

TEST(Tables, FaceBetweenEdges)
{
    for (int e1 = 0; e1 < 6; e1++)
        for (int e2 = 0; e2 < 6; e2++) {
            // Opposite edges share no face and equal ones share two, so neither pair has a single
            // answer. Two other edges have one vertex in common and miss exactly one, whose
            // opposite face holds both: edges 0 and 1 miss vertex 0, giving face 0.
            if (e1 == e2 || e1 == 5 - e2) {
                EXPECT_EQ(face_between_edges[e1][e2], 9);
                continue;
            }
            int f = face_between_edges[e1][e2];
            ASSERT_GE(f, 0);
            ASSERT_LT(f, 4);
            EXPECT_TRUE(edge_in_face(e1, f) && edge_in_face(e2, f));
        }
}

TEST(Tables, FacesRoundEachVertex)
{
    for (int v = 0; v < 4; v++) {
        int sequence[4] = {v, vt_side[v][0], vt_side[v][1], vt_side[v][2]};
        // Sorting a copy shows that v and its three faces are all of 0 to 3, while sequence keeps
        // its order for the parity test.
        int sorted[4] = {sequence[0], sequence[1], sequence[2], sequence[3]};
        std::sort(sorted, sorted + 4);
        EXPECT_TRUE(sorted[0] == 0 && sorted[1] == 1 && sorted[2] == 2 && sorted[3] == 3) << "vertex " << v;
        // Even parity fixes the cyclic direction but not the starting face: round vertex 0, both
        // 1, 2, 3 and 2, 3, 1 would pass.
        EXPECT_EQ(inversions(sequence, 4) % 2, 0) << "vertex " << v;
    }
}

TEST(Tables, InverseAndParityOverAllBytes)
{
    int num_permutations = 0;
    for (int byte = 0; byte < 256; byte++) {
        Images p = images_of(byte);
        Permutation inverse = inverse_permutation[byte];
        if (!p.is_permutation) {
            // Bytes that are no permutation have fixed fill values: 0 is itself no permutation
            // byte, 9 no parity and -1 no index.
            EXPECT_EQ(inverse, 0) << byte;
            EXPECT_EQ(parity[byte], 9) << byte;
            EXPECT_EQ(index_by_permutation[byte], -1) << byte;
            continue;
        }
        num_permutations++;
        Images q = images_of(inverse);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(q.image[p.image[i]], i) << byte;
            EXPECT_EQ(p.image[q.image[i]], i) << byte;
        }
        EXPECT_EQ(parity[byte], inversions(p.image, 4) % 2) << byte;
        EXPECT_EQ(parity[byte], parity[inverse]) << byte;
    }
    EXPECT_EQ(num_permutations, 24);
    EXPECT_EQ(parity[identity_permutation], 0);
    EXPECT_EQ(inverse_permutation[identity_permutation], identity_permutation);
}

TEST(Tables, PermutationsByIndex)
{
    // Each string gives the images of 0, 1, 2, 3, and its place is the expected index, so
    // reordering the kernel's table fails here.
    const char *listed[24] = {"0123", "1023", "2013", "0213", "1203", "2103", "3012", "0312",
                              "1302", "3102", "0132", "1032", "2301", "3201", "0231", "2031",
                              "3021", "0321", "1230", "2130", "3120", "1320", "2310", "3210"};
    for (int k = 0; k < 24; k++) {
        Permutation p = permutation_by_index[k];
        EXPECT_TRUE(images_of(p).is_permutation) << k;
        EXPECT_EQ(digits_of(p), listed[k]) << k;
        EXPECT_EQ(index_by_permutation[p], k) << k;
    }
    EXPECT_EQ(permutation_by_index[0], identity_permutation);
}

TEST(Tables, ComposePermutations)
{
    for (int i = 0; i < 24; i++)
        for (int j = 0; j < 24; j++) {
            Permutation p1 = permutation_by_index[i], p0 = permutation_by_index[j];
            // p0 acts first and p1 on its result, so v goes to p1(p0(v)).
            Images first = images_of(p0), second = images_of(p1), composed = images_of(compose_permutations(p1, p0));
            for (int v = 0; v < 4; v++)
                EXPECT_EQ(composed.image[v], second.image[first.image[v]]) << i << " " << j;
            // Parities add modulo 2: two odd permutations compose to an even one.
            EXPECT_EQ(parity[compose_permutations(p1, p0)], (parity[p1] + parity[p0]) % 2);
        }
    for (int k = 0; k < 24; k++) {
        Permutation p = permutation_by_index[k];
        EXPECT_EQ(compose_permutations(p, inverse_permutation[p]), identity_permutation);
        EXPECT_EQ(compose_permutations(identity_permutation, p), p);
        EXPECT_EQ(compose_permutations(p, identity_permutation), p);
    }
    // Order matters: 1023 after 0213 is 1203, 0213 after 1023 is 2013.
    EXPECT_EQ(digits_of(compose_permutations(0xE1, 0xD8)), "1203");
    EXPECT_EQ(digits_of(compose_permutations(0xD8, 0xE1)), "2013");
}

// The small permutation and orientation helpers against the byte layout and
// the inversion count: images in and out, the gluing-parity test (an even
// permutation reverses orientation), the orientation flip, and the bound of
// a walk round an edge class (six edges per tetrahedron).
TEST(Tables, PermutationImagesParityAndFlips)
{
    // Only valid permutations are tried; what the helpers give for other bytes is not pinned down
    // here.
    for (int k = 0; k < 24; k++) {
        Permutation p = permutation_by_index[k];
        Images images = images_of(p);
        EXPECT_EQ(permutation_from_images(images.image), p) << k;
        for (int v = 0; v < 4; v++)
            EXPECT_EQ(evaluate_permutation(p, v), images.image[v]) << k;
        EXPECT_EQ(even_gluing(p), inversions(images.image, 4) % 2 == 0 ? TRUE : FALSE) << k;
    }
    EXPECT_EQ(even_gluing(identity_permutation), TRUE);
    EXPECT_EQ(even_gluing(0xE1), FALSE);  // 1023
    EXPECT_EQ(opposite_orientation(right_handed), left_handed);
    EXPECT_EQ(opposite_orientation(left_handed), right_handed);
    EXPECT_EQ(edge_walk_bound(0), 0);
    EXPECT_EQ(edge_walk_bound(7), 42);
}
