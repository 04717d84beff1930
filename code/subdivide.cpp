// Subdivision: every tetrahedron of a triangulation is cut into 32. A small
// corner tetrahedron at each old vertex keeps that vertex, its cusp and the
// peripheral curves there; every other vertex of the new tetrahedra is a new
// finite vertex. Each old face is covered by nine new faces, glued across it
// to the nine of the old neighbour. While the new triangulation is built,
// every old tetrahedron carries an Extra naming its 32 new ones.

#include <cstring>

#include "kernel.h"
#include "subdivide.h"
#include "cusps.h"
#include "edge_classes.h"
#include "orient.h"
#include "triangulations.h"

namespace {

// The 32 new tetrahedra of one old one. outer_vertex_tet[i] keeps old vertex
// i as its own vertex i; inner_vertex_tet[i] lies between it and the centre;
// edge_tet[i][j] lies against old face i along the old edge it shares with
// face j; face_tet[i][j] lies against old face i next to old vertex j. The
// diagonal entries of edge_tet and face_tet are empty.
struct Extra {
    Tetrahedron *outer_vertex_tet[4];
    Tetrahedron *inner_vertex_tet[4];
    Tetrahedron *edge_tet[4][4];
    Tetrahedron *face_tet[4][4];
};

void refuse_finite_vertices(Triangulation *manifold);
void attach_extra(Triangulation *manifold);
void free_extra(Triangulation *manifold);
void create_new_tetrahedra(Triangulation *new_triangulation, Triangulation *old_triangulation);
void allocate_new_tetrahedra(Triangulation *new_triangulation, Triangulation *old_triangulation);
void set_outer_vertex_tets(Tetrahedron *old_tet);
void set_inner_vertex_tets(Tetrahedron *old_tet);
void set_edge_tets(Tetrahedron *old_tet);
void set_face_tets(Tetrahedron *old_tet);
void create_new_cusps(Triangulation *new_triangulation, Triangulation *old_triangulation);
void create_real_cusps(Triangulation *new_triangulation, Triangulation *old_triangulation);

}  // namespace

Triangulation *subdivide(Triangulation *old_triangulation, const char *new_name, Boolean remove_extras)
{
    // A finite vertex would be copied as a real cusp with a negative index.
    refuse_finite_vertices(old_triangulation);

    Triangulation *new_triangulation = my_new<Triangulation>(1);
    initialize_triangulation(new_triangulation);
    if (new_name != nullptr) {
        new_triangulation->name = my_new<char>(std::strlen(new_name) + 1);
        std::strcpy(new_triangulation->name, new_name);
    }
    new_triangulation->num_cusps = old_triangulation->num_cusps;
    new_triangulation->num_or_cusps = old_triangulation->num_or_cusps;
    new_triangulation->num_nonor_cusps = old_triangulation->num_nonor_cusps;

    attach_extra(old_triangulation);
    // The new tetrahedra are counted as they are appended, so the count is
    // 32 per old tetrahedron before the cusps are made: making a finite
    // vertex sizes its search queue from it.
    create_new_tetrahedra(new_triangulation, old_triangulation);
    create_new_cusps(new_triangulation, old_triangulation);
    if (remove_extras)
        free_extra(old_triangulation);

    // The new classes are built as every edge class starts, not singular.
    create_edge_classes(new_triangulation);
    orient_edge_classes(new_triangulation);
    orient(new_triangulation);

    return new_triangulation;
}

namespace {

Extra *extra_of(Tetrahedron *tet) { return static_cast<Extra *>(tet->extra); }

// The transposition of p and q, which fixes the other two vertices.
Permutation transposition(int p, int q)
{
    int image[4] = {0, 1, 2, 3};
    image[p] = q;
    image[q] = p;
    return permutation_from_images(image);
}

void set_face(Tetrahedron *tet, FaceIndex f, Tetrahedron *nbr, Permutation gluing)
{
    tet->neighbor[f] = nbr;
    tet->gluing[f] = gluing;
}

void refuse_finite_vertices(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        if (cusp->is_finite)
            uFatalError("subdivide", "subdivide");
}

void attach_extra(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        if (tet->extra != nullptr)
            uFatalError("attach_extra", "filling");
        tet->extra = my_new<Extra>(1);
    }
}

void free_extra(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        my_free(tet->extra);
        tet->extra = nullptr;
    }
}

void create_new_tetrahedra(Triangulation *new_triangulation, Triangulation *old_triangulation)
{
    allocate_new_tetrahedra(new_triangulation, old_triangulation);
    for (Tetrahedron *old_tet : all_tetrahedra(old_triangulation)) {
        set_outer_vertex_tets(old_tet);
        set_inner_vertex_tets(old_tet);
        set_edge_tets(old_tet);
        set_face_tets(old_tet);
    }
}

// Per old tetrahedron: the outer-vertex, then the inner-vertex tetrahedra,
// then the edge and the face tetrahedra with i outermost.
void allocate_new_tetrahedra(Triangulation *new_triangulation, Triangulation *old_triangulation)
{
    for (Tetrahedron *old_tet : all_tetrahedra(old_triangulation)) {
        Extra *extra = extra_of(old_tet);
        for (int i = 0; i < 4; i++)
            extra->outer_vertex_tet[i] = new_appended_tetrahedron(new_triangulation);
        for (int i = 0; i < 4; i++)
            extra->inner_vertex_tet[i] = new_appended_tetrahedron(new_triangulation);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                extra->edge_tet[i][j] = j == i ? nullptr : new_appended_tetrahedron(new_triangulation);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                extra->face_tet[i][j] = j == i ? nullptr : new_appended_tetrahedron(new_triangulation);
    }
}

// Face i meets the inner-vertex tetrahedron; face j lies on old face j and
// meets the corner tetrahedron of the old neighbour. The curves at the old
// vertex come along.
void set_outer_vertex_tets(Tetrahedron *old_tet)
{
    Extra *extra = extra_of(old_tet);
    for (int i = 0; i < 4; i++) {
        Tetrahedron *tet = extra->outer_vertex_tet[i];
        for (int j = 0; j < 4; j++) {
            if (j == i) {
                set_face(tet, i, extra->inner_vertex_tet[i], identity_permutation);
                continue;
            }
            Permutation g = old_tet->gluing[j];
            Extra *nbr_extra = extra_of(old_tet->neighbor[j]);
            set_face(tet, j, nbr_extra->outer_vertex_tet[evaluate_permutation(g, i)], g);
        }
        for (int c = M; c <= L; c++)
            for (int h = 0; h < 2; h++)
                for (int f = 0; f < 4; f++)
                    tet->curve[c][h][i][f] = old_tet->curve[c][h][i][f];
    }
}

void set_inner_vertex_tets(Tetrahedron *old_tet)
{
    Extra *extra = extra_of(old_tet);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            set_face(extra->inner_vertex_tet[i], j,
                     j == i ? extra->outer_vertex_tet[i] : extra->face_tet[j][i], identity_permutation);
}

// Faces j, a and b of the edge or face tetrahedron (i, j) of table own: face
// j lies on old face i and meets the same tetrahedron of the old
// neighbour's block there; faces a and b meet the tetrahedra (i, a) and
// (i, b) of the other table.
void set_faces_on_old_face(Tetrahedron *old_tet, Tetrahedron *(Extra::*own)[4][4],
                           Tetrahedron *(Extra::*other)[4][4], int i, int j)
{
    Extra *extra = extra_of(old_tet);
    Extra *nbr_extra = extra_of(old_tet->neighbor[i]);
    Permutation g = old_tet->gluing[i];
    int a = remaining_face[i][j];
    int b = remaining_face[j][i];
    Tetrahedron *tet = (extra->*own)[i][j];
    set_face(tet, j, (nbr_extra->*own)[evaluate_permutation(g, i)][evaluate_permutation(g, j)], g);
    set_face(tet, a, (extra->*other)[i][a], transposition(j, a));
    set_face(tet, b, (extra->*other)[i][b], transposition(j, b));
}

// Face i of an edge tetrahedron meets the one across the old edge.
void set_edge_tets(Tetrahedron *old_tet)
{
    Extra *extra = extra_of(old_tet);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (j != i) {
                set_face(extra->edge_tet[i][j], i, extra->edge_tet[j][i], transposition(i, j));
                set_faces_on_old_face(old_tet, &Extra::edge_tet, &Extra::face_tet, i, j);
            }
}

// Face i of a face tetrahedron meets the inner-vertex tetrahedron.
void set_face_tets(Tetrahedron *old_tet)
{
    Extra *extra = extra_of(old_tet);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (j != i) {
                set_face(extra->face_tet[i][j], i, extra->inner_vertex_tet[j], identity_permutation);
                set_faces_on_old_face(old_tet, &Extra::face_tet, &Extra::edge_tet, i, j);
            }
}

void create_new_cusps(Triangulation *new_triangulation, Triangulation *old_triangulation)
{
    create_real_cusps(new_triangulation, old_triangulation);
    create_fake_cusps(new_triangulation);
}

// The copy keeps the old cusp's data and its former matching_cusp, with a
// cone-point array of its own in every program's forms. The stopper and
// base tetrahedron name records of the old triangulation and are not
// carried.
Cusp *copy_of_cusp(Cusp *old_cusp)
{
    Cusp *new_cusp = my_new<Cusp>(1);
    copy_cusp_data(old_cusp, new_cusp, FALSE);
    new_cusp->is_finite = FALSE;
    new_cusp->stopper_cusp = nullptr;
    new_cusp->basepoint_tet = nullptr;
    return new_cusp;
}

void create_real_cusps(Triangulation *new_triangulation, Triangulation *old_triangulation)
{
    for (Cusp *old_cusp : all_cusps(old_triangulation)) {
        Cusp *new_cusp = copy_of_cusp(old_cusp);
        insert_cusp_before(new_cusp, &new_triangulation->cusp_list_end);
        old_cusp->matching_cusp = new_cusp;
    }
    for (Tetrahedron *old_tet : all_tetrahedra(old_triangulation))
        for (int i = 0; i < 4; i++)
            extra_of(old_tet)->outer_vertex_tet[i]->cusp[i] = old_tet->cusp[i]->matching_cusp;
}

}  // namespace
