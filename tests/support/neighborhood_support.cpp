/*
 * Makes cusp neighbourhood handles from solved fixtures and tests where their vertex triangles
 * lie. position_faults visits the sides of the triangles in use, holds each against a freshly
 * computed cross section and against the matching side across the gluing, and gathers the
 * mismatches as text. The cross sections are allocated on the handle's own triangulation and freed
 * before returning.
 */
#include "neighborhood_support.h"

#include <cstdio>

#include "cusp_cross_sections.h"
#include "shape_pipeline.h"
#include "triangulations.h"

CuspNeighborhoods *neighborhoods_of_fixture(const std::string &file_name)
{
    Triangulation *manifold = solved_fixture(file_name);
    if (manifold == nullptr)
        return nullptr;
    CuspNeighborhoods *cusp_neighborhoods = initialize_cusp_neighborhoods(manifold);
    // Freed whether or not a handle came back; later checks read the handle's its_triangulation
    // instead.
    free_triangulation(manifold);
    return cusp_neighborhoods;
}

std::string position_faults(CuspNeighborhoods *cusp_neighborhoods)
{
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    allocate_cross_sections(manifold);
    compute_cross_sections(manifold);

    std::string faults;
    char line[200];
    int tet_index = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        for (int h = 0; h < 2; h++)
            for (int v = 0; v < 4; v++) {
                if (!tet->cusp_nbhd_position->in_use[h][v])
                    continue;
                const Complex *x = tet->cusp_nbhd_position->x[h][v];
                for (int side = 0; side < 4; side++) {
                    if (side == v)
                        continue;
                    // Swapping the indices gives the two faces other than v and side, whose
                    // corners end this side: for v = 0 and side = 1 they are 2 and 3.
                    int f0 = remaining_face[v][side], f1 = remaining_face[side][v];
                    Complex vector = complex_minus(x[f1], x[f0]);
                    double length = tet->cross_section->edge_length[v][side];
                    if (std::abs(complex_modulus(vector) - length) > 1e-9) {
                        std::snprintf(line, sizeof line, "tet %d sheet %d vertex %d side %d: length %.17g, not %.17g\n",
                                      tet_index, h, v, side, complex_modulus(vector), length);
                        faults += line;
                    }

                    Permutation g = tet->gluing[side];
                    Tetrahedron *nbr = tet->neighbor[side];
                    // A gluing that reverses orientation leads to the other sheet, so h = 0
                    // becomes 1 and h = 1 becomes 0.
                    int nbr_h = parity[g] == orientation_preserving ? h : 1 - h;
                    int nbr_v = evaluate_permutation(g, v);
                    if (!nbr->cusp_nbhd_position->in_use[nbr_h][nbr_v]) {
                        std::snprintf(line, sizeof line, "tet %d sheet %d vertex %d side %d: neighbour not laid out\n",
                                      tet_index, h, v, side);
                        faults += line;
                        // Without a laid-out neighbour there are no positions to compare, so only
                        // this side is given up.
                        continue;
                    }
                    const Complex *nbr_x = nbr->cusp_nbhd_position->x[nbr_h][nbr_v];
                    // Mapping both ends through g keeps their order, so the vectors must be equal,
                    // not opposite. Being differences, they agree even when the two triangles are
                    // translated apart.
                    Complex nbr_vector =
                        complex_minus(nbr_x[evaluate_permutation(g, f1)], nbr_x[evaluate_permutation(g, f0)]);
                    if (complex_modulus(complex_minus(vector, nbr_vector)) > 1e-9) {
                        std::snprintf(line, sizeof line, "tet %d sheet %d vertex %d side %d: neighbour's side differs\n",
                                      tet_index, h, v, side);
                        faults += line;
                    }
                }
            }
        tet_index++;
    }

    free_cross_sections(manifold);
    return faults;
}

int triangles_in_use(Triangulation *manifold, Orientation h)
{
    int count = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            if (tet->cusp_nbhd_position->in_use[h][v])
                count++;
    return count;
}
