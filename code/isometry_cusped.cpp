// Combinatorial isometries between triangulations: whether some relabelling of
// tetrahedra and vertices carries the gluings of one triangulation onto those of
// another, edge classes going to classes of the same valence and singular status.
// While an isometry is built, each tetrahedron of the first triangulation holds
// its image and vertex map; no two tetrahedra may share an image.

#include <cstdint>

#include "kernel.h"
#include "isometry_cusped.h"

namespace {

// The images taken so far by one attempt, as an open-addressed hash set of
// tetrahedron pointers. The tetrahedra of the second triangulation cannot be
// marked, since the test leaves that triangulation untouched.
struct ImageSet {
    Tetrahedron **slot;
    size_t mask;
};

void create_image_set(ImageSet *set, int num_tetrahedra)
{
    size_t size = 2;
    while (size < 2 * static_cast<size_t>(num_tetrahedra))
        size *= 2;
    set->slot = my_new<Tetrahedron *>(size);
    for (size_t i = 0; i < size; i++)
        set->slot[i] = nullptr;
    set->mask = size - 1;
}

void free_image_set(ImageSet *set) { my_free(set->slot); }

// Adds tet to the set; FALSE when it was there already.
Boolean add_new_image(ImageSet *set, Tetrahedron *tet)
{
    uintptr_t h = reinterpret_cast<uintptr_t>(tet) / alignof(Tetrahedron);
    size_t i = static_cast<size_t>(h ^ (h >> 17)) & set->mask;
    while (set->slot[i] != nullptr) {
        if (set->slot[i] == tet)
            return FALSE;
        i = (i + 1) & set->mask;
    }
    set->slot[i] = tet;
    return TRUE;
}

// Whether the map's images of tet0's six edges lie in classes of the same
// valence and singular status as the edges themselves.
Boolean is_isometry_plausible(Tetrahedron *initial_tet0, Tetrahedron *initial_tet1, Permutation initial_map)
{
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++) {
            EdgeClass *edge0 = initial_tet0->edge_class[edge_between_vertices[i][j]];
            EdgeClass *edge1 = initial_tet1->edge_class[edge_between_vertices[evaluate_permutation(initial_map, i)]
                                                                             [evaluate_permutation(initial_map, j)]];
            if (edge0->order != edge1->order)
                return FALSE;
            if (edge0->is_singular != edge1->is_singular)
                return FALSE;
        }
    return TRUE;
}

// Extends initial_tet0 -> initial_tet1 (vertices by initial_map) breadth-first
// over all of manifold0. Fails at the first gluing that does not match, at an
// implausible edge, or when a tetrahedron would become the image of a second one.
FuncResult attempt_isometry(Triangulation *manifold0, Tetrahedron *initial_tet0, Tetrahedron *initial_tet1,
                            Permutation initial_map)
{
    if (!is_isometry_plausible(initial_tet0, initial_tet1, initial_map))
        return result_failed;

    for (Tetrahedron *tet : all_tetrahedra(manifold0))
        tet->image = nullptr;

    Tetrahedron **queue = my_new<Tetrahedron *>(manifold0->num_tetrahedra);
    ImageSet images;
    create_image_set(&images, manifold0->num_tetrahedra);
    FuncResult result = result_ok;

    initial_tet0->image = initial_tet1;
    initial_tet0->map = initial_map;
    add_new_image(&images, initial_tet1);
    int first = 0;
    int last = 0;
    queue[0] = initial_tet0;

    while (first <= last && result == result_ok) {
        Tetrahedron *tet0 = queue[first++];
        Tetrahedron *tet1 = tet0->image;
        for (int face0 = 0; face0 < 4; face0++) {
            Tetrahedron *nbr0 = tet0->neighbor[face0];
            int face1 = evaluate_permutation(tet0->map, face0);
            Tetrahedron *nbr1 = tet1->neighbor[face1];
            Permutation nbr0_map = compose_permutations(compose_permutations(tet1->gluing[face1], tet0->map),
                                                        inverse_permutation[tet0->gluing[face0]]);
            if (nbr0->image != nullptr) {
                if (nbr0->image != nbr1 || nbr0->map != nbr0_map) {
                    result = result_failed;
                    break;
                }
            } else {
                if (!is_isometry_plausible(nbr0, nbr1, nbr0_map) || !add_new_image(&images, nbr1)) {
                    result = result_failed;
                    break;
                }
                nbr0->image = nbr1;
                nbr0->map = nbr0_map;
                queue[++last] = nbr0;
            }
        }
    }

    free_image_set(&images);
    if (result == result_ok && (first != manifold0->num_tetrahedra || last != manifold0->num_tetrahedra - 1))
        uFatalError("attempt_isometry", "isometry");
    my_free(queue);
    return result;
}

}  // namespace

Boolean same_triangulation(Triangulation *manifold0, Triangulation *manifold1)
{
    if (manifold0->num_tetrahedra != manifold1->num_tetrahedra)
        return FALSE;

    // An empty triangulation has no first tetrahedron to start from.
    Tetrahedron *tet0 = manifold0->tet_list_begin.next;
    if (tet0 == &manifold0->tet_list_end)
        return FALSE;

    for (Tetrahedron *tet1 : all_tetrahedra(manifold1))
        for (int i = 0; i < 24; i++)
            if (attempt_isometry(manifold0, tet0, tet1, permutation_by_index[i]) == result_ok)
                return TRUE;

    return FALSE;
}
