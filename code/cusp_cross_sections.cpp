// Cusp cross sections and tilts: horospherical cross sections of the cusps,
// built from the complete shape-parameter structure, and the face tilts
// computed from them. Each tetrahedron's VertexCrossSections record holds the
// side lengths of its four vertex triangles. After compute_cross_sections
// every triangle is set, matching sides across each face have equal lengths
// (up to rounding, for a complete structure), and the triangles of each cusp
// have total area 3 sqrt(3) / 8.

#include <cmath>

#include "kernel.h"
#include "cusp_cross_sections.h"
#include "cusps.h"

namespace {

// The normalised area of every cusp's cross section, 3 sqrt(3) / 8.
constexpr double normalized_cusp_area = 0.649519052838329;

// The least denominator of the circumradii of the vertex triangles.
constexpr double min_circumradius_denominator = 1e-10;

// One entry of the stack of vertex triangles still to be spread from.
struct IdealVertex {
    Tetrahedron *tet;
    VertexIndex v;
    IdealVertex *next;
};

void require_shapes_and_cross_sections(Triangulation *manifold, const char *function);
void initialize_flags(Triangulation *manifold);
void cross_section(Triangulation *manifold, Cusp *cusp);
void find_starting_point(Triangulation *manifold, Cusp *cusp, Tetrahedron **tet, VertexIndex *v);
double vertex_area(Tetrahedron *tet, VertexIndex v);
void normalize_cusp(Triangulation *manifold, Cusp *cusp, double cusp_area);

// The face of the triangle at v with which its sides are listed: face 1 at
// vertex 0, face 0 at the others.
FaceIndex first_face(VertexIndex v) { return v == 0 ? 1 : 0; }

// The modulus and the argument of edge parameter e of tet's complete shape,
// at the latest iterate.
double shape_modulus(Tetrahedron *tet, int e) { return std::exp(tet->shape[complete]->cwl[ultimate][e].log.real); }
double shape_argument(Tetrahedron *tet, int e) { return tet->shape[complete]->cwl[ultimate][e].log.imag; }

}  // namespace

void allocate_cross_sections(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        if (tet->cross_section != nullptr)
            uFatalError("allocate_cross_sections", "cusp_cross_sections");
        tet->cross_section = my_new<VertexCrossSections>(1);
        for (int v = 0; v < 4; v++)
            tet->cross_section->has_been_set[v] = FALSE;
    }
}

void free_cross_sections(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        if (tet->cross_section == nullptr)
            uFatalError("free_cross_sections", "cusp_cross_sections");
        my_free(tet->cross_section);
        tet->cross_section = nullptr;
    }
}

void compute_cross_sections(Triangulation *manifold)
{
    require_shapes_and_cross_sections(manifold, "compute_cross_sections");
    initialize_flags(manifold);
    for (Cusp *cusp : all_cusps(manifold))
        cross_section(manifold, cusp);
}

void compute_three_edge_lengths(Tetrahedron *tet, VertexIndex v, FaceIndex f, double known_length)
{
    VertexCrossSections *cs = tet->cross_section;
    FaceIndex left = remaining_face[v][f];
    FaceIndex right = remaining_face[f][v];
    cs->edge_length[v][f] = known_length;
    cs->edge_length[v][left] = known_length * shape_modulus(tet, edge3_between_faces[f][left]);
    cs->edge_length[v][right] = known_length / shape_modulus(tet, edge3_between_faces[f][right]);
    cs->has_been_set[v] = TRUE;
}

void compute_tilts(Triangulation *manifold)
{
    require_shapes_and_cross_sections(manifold, "compute_tilts");
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        compute_tilts_for_one_tet(tet);
}

void compute_tilts_for_one_tet(Tetrahedron *tet)
{
    // Every corner of the triangle at vertex i opposite its side in face
    // opposite_face[i] has angle arg z_0, so its circumradius is that side
    // over 2 sin(arg z_0). A flat or negatively oriented tetrahedron takes
    // the least denominator, which makes its radii huge.
    static const FaceIndex opposite_face[4] = {1, 0, 3, 2};
    double d = 2.0 * std::sin(shape_argument(tet, 0));
    if (d < min_circumradius_denominator)
        d = min_circumradius_denominator;

    double R[4];
    for (int i = 0; i < 4; i++)
        R[i] = tet->cross_section->edge_length[i][opposite_face[i]] / d;
    for (int i = 0; i < 4; i++)
        R[i] *= tet->cusp[i]->displacement_exp;

    for (int i = 0; i < 4; i++) {
        tet->tilt[i] = 0.0;
        for (int j = 0; j < 4; j++)
            tet->tilt[i] += j == i ? R[i] : -R[j] * std::cos(shape_argument(tet, edge3_between_vertices[i][j]));
    }
}

namespace {

// Both computations read every tetrahedron's shape and cross section; one
// without either is refused before anything is written.
void require_shapes_and_cross_sections(Triangulation *manifold, const char *function)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (tet->shape[complete] == nullptr || tet->cross_section == nullptr)
            uFatalError(function, "cusp_cross_sections");
}

void initialize_flags(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            tet->cross_section->has_been_set[v] = FALSE;
}

// Spreads the cross section of one cusp from its starting triangle across
// the faces, each triangle set once from the side it shares with the
// triangle it was reached from, then scales it to the normalised area.
void cross_section(Triangulation *manifold, Cusp *cusp)
{
    Tetrahedron *start_tet;
    VertexIndex start_vertex;
    find_starting_point(manifold, cusp, &start_tet, &start_vertex);
    compute_three_edge_lengths(start_tet, start_vertex, first_face(start_vertex), 1.0);

    double cusp_area = 0.0;
    IdealVertex *stack = my_new<IdealVertex>(1);
    stack->tet = start_tet;
    stack->v = start_vertex;
    stack->next = nullptr;

    while (stack != nullptr) {
        IdealVertex *top = stack;
        stack = top->next;
        Tetrahedron *tet = top->tet;
        VertexIndex v = top->v;
        cusp_area += vertex_area(tet, v);

        for (FaceIndex f = 0; f < 4; f++) {
            if (f == v)
                continue;
            Permutation g = tet->gluing[f];
            Tetrahedron *nbr = tet->neighbor[f];
            VertexIndex nbr_v = evaluate_permutation(g, v);
            if (nbr->cross_section->has_been_set[nbr_v])
                continue;
            compute_three_edge_lengths(nbr, nbr_v, evaluate_permutation(g, f), tet->cross_section->edge_length[v][f]);
            IdealVertex *entry = my_new<IdealVertex>(1);
            entry->tet = nbr;
            entry->v = nbr_v;
            entry->next = stack;
            stack = entry;
        }
        my_free(top);
    }

    normalize_cusp(manifold, cusp, cusp_area);
}

// The first tetrahedron in list order with a vertex at the cusp, and its
// lowest such vertex.
void find_starting_point(Triangulation *manifold, Cusp *cusp, Tetrahedron **tet, VertexIndex *v)
{
    if (!first_vertex_at_cusp(manifold, cusp, tet, v))
        uFatalError("find_starting_point", "cusp_cross_sections");
}

// Heron's formula on the three sides of the triangle at v.
double vertex_area(Tetrahedron *tet, VertexIndex v)
{
    FaceIndex fa = first_face(v);
    double a = tet->cross_section->edge_length[v][fa];
    double b = tet->cross_section->edge_length[v][remaining_face[v][fa]];
    double c = tet->cross_section->edge_length[v][remaining_face[fa][v]];
    double s = (a + b + c) * 0.5;
    return safe_sqrt((s - a) * s * (s - b) * (s - c));
}

// Scales every side of every triangle at the cusp so that the cusp's area
// becomes the normalised one. An area of 0 or one that is not a finite
// number (degenerate or missing shapes) admits no scale.
void normalize_cusp(Triangulation *manifold, Cusp *cusp, double cusp_area)
{
    if (cusp_area == 0.0 || !std::isfinite(cusp_area))
        uFatalError("normalize_cusp", "cusp_cross_sections");
    double factor = safe_sqrt(normalized_cusp_area / cusp_area);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            if (tet->cusp[v] == cusp)
                for (int f = 0; f < 4; f++)
                    if (f != v)
                        tet->cross_section->edge_length[v][f] *= factor;
}

}  // namespace
