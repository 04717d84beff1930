// The hand builder for tests that make triangulations record by record:
// fresh unglued tetrahedra, a face pair glued both ways, a permutation from
// its images written as digits, and the edge classes and cusps built from
// the gluings.

#ifndef HAND_BUILT_H
#define HAND_BUILT_H

#include <string>

#include "kernel.h"
#include "cusps.h"
#include "edge_classes.h"
#include "triangulations.h"

// The permutation whose images of 0, 1, 2, 3 are the four digits ("1023").
// Written out here, apart from the kernel's permutation_from_images.
inline Permutation permutation_of(const char *digits)
{
    Permutation p = 0;
    for (int i = 0; i < 4; i++)
        p |= static_cast<Permutation>((digits[i] - '0') << (2 * i));
    return p;
}

// The images of 0, 1, 2, 3 as four digits.
inline std::string digits_of_permutation(Permutation p)
{
    std::string text;
    for (int i = 0; i < 4; i++)
        text += static_cast<char>('0' + evaluate_permutation(p, i));
    return text;
}

// A triangulation of n fresh tetrahedra, in the list in order, not glued.
inline Triangulation *new_unglued_triangulation(int n)
{
    Triangulation *manifold = my_new<Triangulation>(1);
    initialize_triangulation(manifold);
    manifold->num_tetrahedra = n;
    for (int k = 0; k < n; k++) {
        Tetrahedron *tet = my_new<Tetrahedron>(1);
        initialize_tetrahedron(tet);
        insert_tetrahedron_before(tet, &manifold->tet_list_end);
    }
    return manifold;
}

// The transposition of the first two vertices other than v, which fixes v:
// as the gluing of face v to itself it folds the face in half.
inline Permutation fold_of_face(int v)
{
    int image[4] = {0, 1, 2, 3};
    int first = v == 0 ? 1 : 0;
    int second = v <= 1 ? 2 : 1;
    image[first] = second;
    image[second] = first;
    return permutation_from_images(image);
}

// Glues face f of tet to face gluing(f) of nbr, and the neighbour back.
inline void glue_face(Tetrahedron *tet, int f, Tetrahedron *nbr, Permutation gluing)
{
    tet->neighbor[f] = nbr;
    tet->gluing[f] = gluing;
    int g = evaluate_permutation(gluing, f);
    nbr->neighbor[g] = tet;
    nbr->gluing[g] = inverse_permutation[gluing];
}

// Edge classes with their orientations, and the cusps, of a triangulation
// whose faces are all glued.
inline void build_classes_and_cusps(Triangulation *manifold)
{
    create_edge_classes(manifold);
    orient_edge_classes(manifold);
    create_cusps(manifold);
    count_cusps(manifold);
}

#endif
