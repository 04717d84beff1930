// The debug dump: a print of a triangulation's tetrahedra (neighbours, cusps,
// gluings, edge valences and singular labels), its cusps, and then the
// orbifold solver's data of each tetrahedron, on standard output. It only
// reads the triangulation, apart from numbering its tetrahedra.

#include <cstdio>

#include "kernel.h"
#include "triangulation_text.h"
#include "triangulations.h"

namespace {
const char separator[] = "------------------------------------------------------\n";

// A record that is missing (a triangulation still being built) prints as -1.
int index_of(const Tetrahedron *tet) { return tet != nullptr ? tet->index : -1; }
int index_of(const Cusp *cusp) { return cusp != nullptr ? cusp->index : -1; }

// One row per line, each entry with six decimals in a column 12 wide, so a difference much below
// 1e-6 does not show.
void print_matrix(const double m[4][4])
{
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++)
            std::printf("%12.6f", m[i][j]);
        std::printf("\n");
    }
}

// Relies on the index fields that dump_triangulation sets beforehand. Rows for neighbours and
// gluings run over faces 0 to 3, the cusp row over vertices 0 to 3, and the orders and labels over
// edges 0 to 5.
void print_combinatorics(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        std::printf(" tet %d:\n\n", tet->index);
        std::printf("\tneighbours\n\ttet:\t");
        for (int f = 0; f < 4; f++)
            std::printf("%6d", index_of(tet->neighbor[f]));
        std::printf("\n");
        std::printf("\tcusps:\t");
        for (int v = 0; v < 4; v++)
            std::printf("%6d", index_of(tet->cusp[v]));
        std::printf("\n");
        std::printf("\tgluing:\t");
        // Two spaces and the four digits of the permutation make six characters, so each gluing
        // lines up under the %6d column of its face's neighbour.
        for (int f = 0; f < 4; f++) {
            std::printf("  ");
            print_permutation(tet->gluing[f]);
        }
        std::printf("\n\n");
        std::printf("\torders:\t");
        for (int e = 0; e < 6; e++)
            std::printf("%6d", tet->edge_class[e] != nullptr ? tet->edge_class[e]->order : -1);
        std::printf("\n");
        std::printf("\tlabels:\t");
        for (int e = 0; e < 6; e++) {
            // The printed label is the stored one, which the text reader keeps as the file's label
            // minus 1: label 1 in a file shows here as 0. A star, padded to the same six columns,
            // stands for an edge that is not singular or has no class yet.
            EdgeClass *edge = tet->edge_class[e];
            if (edge != nullptr && edge->is_singular)
                std::printf("%6d", edge->singular_index);
            else
                std::printf("     *");
        }
        std::printf("\n\n");
    }

    std::printf(" Cusps:\n");
    for (Cusp *cusp : all_cusps(manifold)) {
        std::printf("\t%d:\t", cusp->index);
        std::printf("  (");
        // The genus from chi = 2 - 2g: chi = 2 prints (|), chi = 0 prints (o|) and chi = -2 prints
        // (oo|).
        int handles = 1 - cusp->euler_characteristic / 2;
        for (int i = 0; i < handles; i++)
            std::printf("o");
        std::printf("|)\t\t");
        // Without a cone point array the row ends after the handles, and num_cone_points is not
        // consulted.
        if (cusp->cone_points != nullptr)
            for (int i = 0; i < cusp->num_cone_points; i++)
                std::printf("%d\t", cusp->cone_points[i]);
        std::printf("\n");
    }
}

void print_Gram_data(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        std::printf("G %d:\n", tet->index);
        print_matrix(tet->Gram_matrix);
        std::printf("\n");
        std::printf("G %d:\n", tet->index);
        print_matrix(tet->inverse_Gram_matrix);
        std::printf("\n");
        std::printf("tilts:\t");
        for (int f = 0; f < 4; f++)
            std::printf("%12.6f", tet->tilt[f]);
        std::printf("\n");
    }
}

// dedup's build has no Gram data; it prints the dihedral angles instead.
void print_dihedral_angles(Triangulation *manifold)
{
    // These rows carry no tetrahedron number; they follow the list order, the same order as the
    // blocks of print_combinatorics.
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        for (int e = 0; e < 6; e++)
            std::printf("%12.6f", tet->dihedral_angle[ultimate][e]);
        std::printf("\n");
    }
}
}  // namespace

void print_permutation(Permutation p)
{
    for (int v = 0; v < 4; v++)
        std::printf("%d", evaluate_permutation(p, v));
}

void dump_triangulation(Triangulation *manifold)
{
    // Must come before any printing: a neighbour row names tetrahedra whose own blocks may come
    // later in the list.
    number_the_tetrahedra(manifold);

    std::printf("%s", separator);
    print_combinatorics(manifold);
    std::printf("\n%s", separator);
    // The choice is made at run time from kernel_forms, so both printers are compiled in.
    if (kernel_forms->dump_prints_dihedral_angles)
        print_dihedral_angles(manifold);
    else
        print_Gram_data(manifold);
}
