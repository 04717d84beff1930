// The exchange record: a triangulation in plain form for import and export,
// its records referring to each other by number.

#ifndef TRIANGULATION_DATA_H
#define TRIANGULATION_DATA_H

#include "kernel.h"

struct CuspData {
    CuspTopology topology;
    double m, l;  // the Dehn filling coefficients; both 0 for a complete cusp
};

struct TetrahedronData {
    int neighbor_index[4];       // [face] the number of the tetrahedron glued there
    int gluing[4][4];            // [face][vertex] the image of the vertex across the face
    int cusp_index[4];           // [vertex] the cusp's index; negative for a finite vertex
    int curve[2][2][4][4];       // [PeripheralCurve][sheet][vertex][face] strand counts
    Complex filled_shape;        // edge parameter 0 of the filled structure
};

struct TriangulationData {
    char *name;                  // or none
    int num_tetrahedra;
    SolutionType solution_type;  // export: the filled structure's; not read on import
    double volume;               // export: the shape-parameter volume; not read on import
    Orientability orientability; // orientability_unknown asks the import to orient
    Boolean CS_value_is_known;
    double CS_value;             // 0 when not known
    int num_or_cusps;
    int num_nonor_cusps;
    CuspData *cusp_data;                // num_or_cusps + num_nonor_cusps entries, by cusp index
    TetrahedronData *tetrahedron_data;  // num_tetrahedra entries, by tetrahedron number
};

// The largest sum of the absolute values of a record's curve counts that the
// import accepts (2^14). Each count is matched by its opposite across its
// face, so every intersection number the kernel forms from such curves, a
// sum over a cusp's corners of a count of one curve times counts of another
// (the two sheets added on tori), stays below 2^30 in every partial sum, and
// so do the corner sums and the counts' simple combinations.
constexpr int max_curve_count_total = 1 << 14;

// *manifold_ptr receives a triangulation built from data, with cusps (those
// given, or one per vertex class), no finite vertex, orientation where asked
// for, peripheral curves (those given, or new ones in shortest bases), the
// shape-parameter structure and the Chern-Simons bookkeeping. Data that does
// not describe a triangulation leaves it none: counts below zero (or no
// tetrahedron), neighbour numbers outside 0..num_tetrahedra-1, a gluing that
// is not a permutation, an even gluing when oriented, gluings that admit an
// orientation when said to be non-orientable, a face glued to itself; and,
// when cusps are given, a cusp index beyond the cusps, a vertex class
// with two indices (all negative ones counting as one), an index on two
// classes or on none, a filling coefficient that is not finite, l other than
// 0 at a vertex class whose link is not orientable (a Klein bottle); with
// curves given, topologies that the curves cannot keep: a cusp other than a
// torus or Klein bottle, a torus at a vertex class whose link is not
// orientable or a Klein bottle at one whose link is; and curves that break:
// counts adding up in absolute value to more than max_curve_count_total, a
// count in face v of the corner triangle at v, a corner triangle whose
// counts do not sum to 0, or a count not matched by its opposite across its
// face (on the same sheet across an odd gluing, on the other across an even
// one). Neighbours and gluings that do not agree from both sides are fatal.
void data_to_triangulation(const TriangulationData *data, Triangulation **manifold_ptr);
// *data_ptr receives a new record of the triangulation, whose cusps must be
// indexed 0..num_cusps-1 (else fatal); a finite vertex is written as -1.
void triangulation_to_data(Triangulation *manifold, TriangulationData **data_ptr);
// Frees the record and its arrays; nothing for none.
void free_triangulation_data(TriangulationData *data);

#endif
