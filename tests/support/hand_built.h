// Small helpers for tests that build triangulations by hand or inspect them
// by position: the k-th tetrahedron, the position of a class in its list,
// gluing a face pair, and a permutation from its images written as digits.

#ifndef HAND_BUILT_H
#define HAND_BUILT_H

#include <string>

#include "kernel.h"
#include "triangulations.h"

// The permutation whose images of 0, 1, 2, 3 are the four digits ("1023").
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
    Triangulation *manifold = static_cast<Triangulation *>(my_malloc(sizeof(Triangulation)));
    initialize_triangulation(manifold);
    manifold->num_tetrahedra = n;
    for (int k = 0; k < n; k++) {
        Tetrahedron *tet = static_cast<Tetrahedron *>(my_malloc(sizeof(Tetrahedron)));
        initialize_tetrahedron(tet);
        insert_tetrahedron_before(tet, &manifold->tet_list_end);
    }
    return manifold;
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

inline Tetrahedron *tet_at(Triangulation *manifold, int k)
{
    Tetrahedron *tet = manifold->tet_list_begin.next;
    while (k-- > 0 && tet != &manifold->tet_list_end)
        tet = tet->next;
    return tet;
}

inline EdgeClass *edge_class_at(Triangulation *manifold, int k)
{
    EdgeClass *edge = manifold->edge_list_begin.next;
    while (k-- > 0 && edge != &manifold->edge_list_end)
        edge = edge->next;
    return edge;
}

inline Cusp *cusp_at(Triangulation *manifold, int k)
{
    Cusp *cusp = manifold->cusp_list_begin.next;
    while (k-- > 0 && cusp != &manifold->cusp_list_end)
        cusp = cusp->next;
    return cusp;
}

// Position of a record in its list, -1 when it is not there.
inline int edge_class_position(Triangulation *manifold, const EdgeClass *edge)
{
    int k = 0;
    for (EdgeClass *e = manifold->edge_list_begin.next; e != &manifold->edge_list_end; e = e->next, k++)
        if (e == edge)
            return k;
    return -1;
}

inline int tet_position(Triangulation *manifold, const Tetrahedron *tet)
{
    int k = 0;
    for (Tetrahedron *t = manifold->tet_list_begin.next; t != &manifold->tet_list_end; t = t->next, k++)
        if (t == tet)
            return k;
    return -1;
}

inline int cusp_position(Triangulation *manifold, const Cusp *cusp)
{
    int k = 0;
    for (Cusp *c = manifold->cusp_list_begin.next; c != &manifold->cusp_list_end; c = c->next, k++)
        if (c == cusp)
            return k;
    return -1;
}

inline int count_edge_classes(Triangulation *manifold)
{
    int n = 0;
    for (EdgeClass *e = manifold->edge_list_begin.next; e != &manifold->edge_list_end; e = e->next)
        n++;
    return n;
}

inline int count_cusp_records(Triangulation *manifold)
{
    int n = 0;
    for (Cusp *c = manifold->cusp_list_begin.next; c != &manifold->cusp_list_end; c = c->next)
        n++;
    return n;
}

#endif
