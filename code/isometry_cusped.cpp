// Combinatorial isometries between triangulations: whether some relabelling of
// tetrahedra and vertices carries the gluings of one triangulation onto those of
// another, edge classes going to classes of the same valence and singular status;
// and the list of all such isometries between the canonical retriangulations of
// two cusped manifolds, with their action on the cusps and peripheral curves.
// While an isometry is built, each tetrahedron of the first triangulation holds
// its image and vertex map; no two tetrahedra may share an image.

#include <cstdint>

#include "kernel.h"
#include "canonize.h"
#include "intersection_numbers.h"
#include "isometry_cusped.h"
#include "triangulations.h"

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

// ---------------------------------------------------------------------------
// The isometries of cusped manifolds
// ---------------------------------------------------------------------------

namespace {

FuncResult canonized_copies(Triangulation *manifold0, Triangulation *manifold1, Triangulation **copy0,
                            Triangulation **copy1);
IsometryList *new_empty_list();
void find_isometries(Triangulation *manifold0, Triangulation *manifold1, IsometryList *isometry_list);
void find_isometries_which_extend(IsometryList *isometry_list, IsometryList *isometry_list_of_links);

}  // namespace

FuncResult compute_cusped_isometries(Triangulation *manifold0, Triangulation *manifold1,
                                     IsometryList **isometry_list, IsometryList **isometry_list_of_links)
{
    Triangulation *copy0, *copy1;
    if (canonized_copies(manifold0, manifold1, &copy0, &copy1) == result_failed) {
        *isometry_list = nullptr;
        if (isometry_list_of_links != nullptr)
            *isometry_list_of_links = nullptr;
        return result_failed;
    }

    *isometry_list = new_empty_list();
    if (isometry_list_of_links != nullptr)
        *isometry_list_of_links = new_empty_list();

    if (copy0->num_tetrahedra == copy1->num_tetrahedra) {
        find_isometries(copy0, copy1, *isometry_list);
        if (isometry_list_of_links != nullptr)
            find_isometries_which_extend(*isometry_list, *isometry_list_of_links);
    }

    free_triangulation(copy0);
    free_triangulation(copy1);
    return result_ok;
}

void free_isometry_list(IsometryList *isometry_list)
{
    if (isometry_list == nullptr)
        return;
    for (int i = 0; i < isometry_list->num_isometries; i++) {
        Isometry *isometry = isometry_list->isometry[i];
        my_free(isometry->tet_image);
        my_free(isometry->tet_map);
        my_free(isometry->cusp_image);
        my_free(isometry->cusp_map);
        my_free(isometry);
    }
    my_free(isometry_list->isometry);
    my_free(isometry_list);
}

namespace {

// Canonized copies of the two manifolds, or of one manifold twice (then the
// second copy is made from the canonized first, so the two are identical). On
// failure nothing is left allocated.
FuncResult canonized_copies(Triangulation *manifold0, Triangulation *manifold1, Triangulation **copy0,
                            Triangulation **copy1)
{
    if (manifold0 == manifold1) {
        copy_triangulation(manifold0, copy0);
        if (canonize(*copy0) == result_failed) {
            free_triangulation(*copy0);
            return result_failed;
        }
        copy_triangulation(*copy0, copy1);
        return result_ok;
    }

    copy_triangulation(manifold0, copy0);
    copy_triangulation(manifold1, copy1);
    // The second canonization is skipped when the first fails.
    if (canonize(*copy0) == result_failed || canonize(*copy1) == result_failed) {
        free_triangulation(*copy0);
        free_triangulation(*copy1);
        return result_failed;
    }
    return result_ok;
}

IsometryList *new_empty_list()
{
    IsometryList *isometry_list = my_new<IsometryList>(1);
    isometry_list->num_isometries = 0;
    isometry_list->isometry = nullptr;
    return isometry_list;
}

// An isometry's record with its arrays, the cusp entries zeroed (a finite
// vertex has no entry of its own, and entries no real cusp writes stay 0).
Isometry *allocate_isometry(int num_tetrahedra, int num_cusps)
{
    Isometry *isometry = my_new<Isometry>(1);
    isometry->num_tetrahedra = num_tetrahedra;
    isometry->num_cusps = num_cusps;
    isometry->tet_image = my_new<int>(num_tetrahedra);
    isometry->tet_map = my_new<Permutation>(num_tetrahedra);
    isometry->cusp_image = my_new<int>(num_cusps);
    isometry->cusp_map = my_new<MatrixInt22>(num_cusps);
    for (int k = 0; k < num_cusps; k++) {
        isometry->cusp_image[k] = 0;
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                isometry->cusp_map[k][i][j] = 0;
    }
    isometry->extends_to_link = FALSE;
    isometry->next = nullptr;
    return isometry;
}

// The image of every real cusp, read at each of its vertices.
void compute_cusp_image(Triangulation *manifold0, Isometry *isometry)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold0))
        for (VertexIndex v = 0; v < 4; v++)
            if (tet->cusp[v]->index >= 0)
                isometry->cusp_image[tet->cusp[v]->index] =
                    tet->image->cusp[evaluate_permutation(tet->map, v)]->index;
}

// Scratch set which_set of each image tetrahedron receives manifold0's
// curves, carried by the vertex maps. A torus cusp's two sheets are summed
// onto both when double_copy_on_tori; otherwise an orientation-reversing map
// exchanges the sheets.
void copy_images_to_scratch(Triangulation *manifold0, int which_set, Boolean double_copy_on_tori)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold0))
        for (int i = 0; i < 2; i++)
            for (VertexIndex j = 0; j < 4; j++)
                for (FaceIndex k = 0; k < 4; k++) {
                    int (*scratch)[4][4] = tet->image->scratch_curve[which_set][i];
                    VertexIndex image_j = evaluate_permutation(tet->map, j);
                    FaceIndex image_k = evaluate_permutation(tet->map, k);
                    if (double_copy_on_tori && tet->cusp[j]->topology == torus_cusp) {
                        int both = tet->curve[i][right_handed][j][k] + tet->curve[i][left_handed][j][k];
                        scratch[right_handed][image_j][image_k] = both;
                        scratch[left_handed][image_j][image_k] = both;
                    } else {
                        Boolean exchanged = parity[tet->map] == 1 ? TRUE : FALSE;
                        for (int l = 0; l < 2; l++)
                            scratch[exchanged ? 1 - l : l][image_j][image_k] = tet->curve[i][l][j][k];
                    }
                }
}

// Column b of cusp k's matrix is the image of its curve b in the image
// cusp's basis: the image's intersection numbers with that cusp's L and M
// give its M and L coefficients (L . M = 1).
void compute_cusp_map(Triangulation *manifold0, Triangulation *manifold1, Isometry *isometry)
{
    copy_curves_to_scratch(manifold1, 0, FALSE);
    copy_images_to_scratch(manifold0, 1, TRUE);
    compute_intersection_numbers(manifold1);
    for (Tetrahedron *tet : all_tetrahedra(manifold0))
        for (VertexIndex v = 0; v < 4; v++) {
            int k = tet->cusp[v]->index;
            if (k < 0)
                continue;
            Cusp *image = tet->image->cusp[evaluate_permutation(tet->map, v)];
            for (int b = 0; b < 2; b++) {
                isometry->cusp_map[k][0][b] = image->intersection_number[L][b];
                isometry->cusp_map[k][1][b] = -image->intersection_number[M][b];
            }
        }
}

Boolean does_isometry_extend_to_link(const Isometry *isometry)
{
    for (int k = 0; k < isometry->num_cusps; k++)
        if (isometry->cusp_map[k][1][0] != 0)
            return FALSE;
    return TRUE;
}

void compute_cusp_action(Triangulation *manifold0, Triangulation *manifold1, Isometry *isometry)
{
    compute_cusp_image(manifold0, isometry);
    compute_cusp_map(manifold0, manifold1, isometry);
    isometry->extends_to_link = does_isometry_extend_to_link(isometry);
}

// The record of the isometry that the image and map fields of manifold0's
// tetrahedra describe; the tetrahedra are numbered in list order.
void copy_isometry(Triangulation *manifold0, Triangulation *manifold1, Isometry **new_isometry)
{
    Isometry *isometry = allocate_isometry(manifold0->num_tetrahedra, manifold0->num_cusps);
    int i = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold0)) {
        isometry->tet_image[i] = tet->image->index;
        isometry->tet_map[i] = tet->map;
        i++;
    }
    compute_cusp_action(manifold0, manifold1, isometry);
    isometry->next = nullptr;
    *new_isometry = isometry;
}

// The provisional list, whose head was found last, becomes the array in
// its own order.
void make_isometry_array(IsometryList *isometry_list, Isometry *the_isometries)
{
    int count = 0;
    for (Isometry *isometry = the_isometries; isometry != nullptr; isometry = isometry->next)
        count++;
    if (count != isometry_list->num_isometries)
        uFatalError("make_isometry_array", "isometry");
    if (count == 0) {
        isometry_list->isometry = nullptr;
        return;
    }
    isometry_list->isometry = my_new<Isometry *>(count);
    int i = 0;
    for (Isometry *isometry = the_isometries; isometry != nullptr; isometry = isometry->next)
        isometry_list->isometry[i++] = isometry;
}

// The first tetrahedron of manifold0 against every tetrahedron of manifold1
// under each of the 24 vertex maps, every success recorded.
void find_isometries(Triangulation *manifold0, Triangulation *manifold1, IsometryList *isometry_list)
{
    number_the_tetrahedra(manifold0);
    number_the_tetrahedra(manifold1);
    Isometry *the_isometries = nullptr;
    Tetrahedron *tet0 = manifold0->tet_list_begin.next;
    if (tet0 != &manifold0->tet_list_end)
        for (Tetrahedron *tet1 : all_tetrahedra(manifold1))
            for (int i = 0; i < 24; i++)
                if (attempt_isometry(manifold0, tet0, tet1, permutation_by_index[i]) == result_ok) {
                    Isometry *isometry;
                    copy_isometry(manifold0, manifold1, &isometry);
                    isometry->next = the_isometries;
                    the_isometries = isometry;
                    isometry_list->num_isometries++;
                }
    make_isometry_array(isometry_list, the_isometries);
}

Isometry *deep_copy_of(const Isometry *source)
{
    Isometry *copy = allocate_isometry(source->num_tetrahedra, source->num_cusps);
    for (int i = 0; i < source->num_tetrahedra; i++) {
        copy->tet_image[i] = source->tet_image[i];
        copy->tet_map[i] = source->tet_map[i];
    }
    for (int k = 0; k < source->num_cusps; k++) {
        copy->cusp_image[k] = source->cusp_image[k];
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                copy->cusp_map[k][i][j] = source->cusp_map[k][i][j];
    }
    copy->extends_to_link = source->extends_to_link;
    return copy;
}

void find_isometries_which_extend(IsometryList *isometry_list, IsometryList *isometry_list_of_links)
{
    int count = 0;
    for (int i = 0; i < isometry_list->num_isometries; i++)
        if (isometry_list->isometry[i]->extends_to_link)
            count++;
    isometry_list_of_links->num_isometries = count;
    if (count == 0) {
        isometry_list_of_links->isometry = nullptr;
        return;
    }
    isometry_list_of_links->isometry = my_new<Isometry *>(count);
    int j = 0;
    for (int i = 0; i < isometry_list->num_isometries; i++)
        if (isometry_list->isometry[i]->extends_to_link)
            isometry_list_of_links->isometry[j++] = deep_copy_of(isometry_list->isometry[i]);
}

}  // namespace
