// Positioned tetrahedra: a tetrahedron seen from one face, and the steps that
// carry the view across a face into the neighbour. After every step near,
// left, right and bottom are the four faces of the new tetrahedron, and the
// edge between near and left is the edge the walk turns around.

#include "kernel.h"

void set_left_edge(EdgeClass *edge, PositionedTet *ptet)
{
    EdgeIndex e = edge->incident_edge_index;
    ptet->tet = edge->incident_tet;
    ptet->near_face = one_face_at_edge[e];
    ptet->left_face = other_face_at_edge[e];
    ptet->right_face = remaining_face[ptet->left_face][ptet->near_face];
    ptet->bottom_face = remaining_face[ptet->near_face][ptet->left_face];
    ptet->orientation = right_handed;
}

void veer_left(PositionedTet *ptet)
{
    Permutation gluing = ptet->tet->gluing[ptet->left_face];
    FaceIndex old_near = ptet->near_face;
    FaceIndex old_left = ptet->left_face;
    ptet->tet = ptet->tet->neighbor[old_left];
    ptet->near_face = evaluate_permutation(gluing, old_left);
    ptet->left_face = evaluate_permutation(gluing, old_near);
    ptet->right_face = evaluate_permutation(gluing, ptet->right_face);
    ptet->bottom_face = evaluate_permutation(gluing, ptet->bottom_face);
    if (even_gluing(gluing))
        ptet->orientation = opposite_orientation(ptet->orientation);
}

void veer_right(PositionedTet *ptet)
{
    Permutation gluing = ptet->tet->gluing[ptet->right_face];
    FaceIndex old_near = ptet->near_face;
    FaceIndex old_right = ptet->right_face;
    ptet->tet = ptet->tet->neighbor[old_right];
    ptet->near_face = evaluate_permutation(gluing, old_right);
    ptet->right_face = evaluate_permutation(gluing, old_near);
    ptet->left_face = evaluate_permutation(gluing, ptet->left_face);
    ptet->bottom_face = evaluate_permutation(gluing, ptet->bottom_face);
    if (even_gluing(gluing))
        ptet->orientation = opposite_orientation(ptet->orientation);
}

void veer_backwards(PositionedTet *ptet)
{
    Permutation gluing = ptet->tet->gluing[ptet->near_face];
    FaceIndex old_left = ptet->left_face;
    FaceIndex old_right = ptet->right_face;
    ptet->tet = ptet->tet->neighbor[ptet->near_face];
    ptet->near_face = evaluate_permutation(gluing, ptet->near_face);
    ptet->left_face = evaluate_permutation(gluing, old_right);
    ptet->right_face = evaluate_permutation(gluing, old_left);
    ptet->bottom_face = evaluate_permutation(gluing, ptet->bottom_face);
    if (even_gluing(gluing))
        ptet->orientation = opposite_orientation(ptet->orientation);
}

Boolean same_positioned_tet(PositionedTet *ptet0, PositionedTet *ptet1)
{
    return ptet0->tet == ptet1->tet && ptet0->near_face == ptet1->near_face &&
           ptet0->left_face == ptet1->left_face && ptet0->right_face == ptet1->right_face;
}
