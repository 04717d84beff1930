// Combinatorial isometries between triangulations: the test whether two are
// the same, and the list of every isometry between the canonical
// retriangulations of two cusped manifolds.

#ifndef ISOMETRY_CUSPED_H
#define ISOMETRY_CUSPED_H

#include "kernel.h"

// One isometry from the canonical retriangulation of the first manifold onto
// that of the second. Tetrahedra and real cusps are named by index.
struct Isometry {
    int num_tetrahedra;
    int num_cusps;
    int *tet_image;          // [tetrahedron]: the index of its image
    Permutation *tet_map;    // [tetrahedron]: its vertex map onto the image
    int *cusp_image;         // [real cusp]: the index of its image
    MatrixInt22 *cusp_map;   // [real cusp]: column b is the image of curve b in the image cusp's (M, L)
    Boolean extends_to_link; // every meridian goes to a curve parallel to the image's meridian
    Isometry *next;          // the list under construction; not meaningful in an IsometryList
};

struct IsometryList {
    int num_isometries;
    Isometry **isometry;     // num_isometries pointers, or nullptr when there are none
};

// TRUE when a relabelling of tetrahedra and vertices carries manifold0 onto
// manifold1 (gluings, edge valences, singular status). Writes image and map of
// manifold0's tetrahedra; changes nothing of manifold1.
Boolean same_triangulation(Triangulation *manifold0, Triangulation *manifold1);

// Every combinatorial isometry between the canonical retriangulations of the
// two manifolds, each once, in the reverse of the order of discovery; and,
// when isometry_list_of_links is given, copies of those that take meridians
// to meridians. result_failed, with each given list pointer set to nullptr,
// when either canonization fails. The inputs are left as they were, but for
// the renumbering that copying them makes. The caller releases each list with
// free_isometry_list.
FuncResult compute_cusped_isometries(Triangulation *manifold0, Triangulation *manifold1,
                                     IsometryList **isometry_list, IsometryList **isometry_list_of_links);

// Releases a list with its isometries and their arrays; nothing for nullptr.
void free_isometry_list(IsometryList *isometry_list);

#endif
