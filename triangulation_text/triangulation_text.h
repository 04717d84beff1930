// The triangulation text format: its reader (parse, verification, build),
// the writer of its edge lines, and the debug dump of a triangulation.

#ifndef TRIANGULATION_TEXT_H
#define TRIANGULATION_TEXT_H

#include <cstdio>

#include "kernel.h"

// --- the reader ---
struct EdgeToken {
    int tet;               // tetrahedron number minus 1
    int face1, face2;      // the two faces, in the order written
    EdgeToken *next;
};

struct EdgeLine {
    int index;             // edge number minus 1
    int singular_index;    // label minus 1
    double singular_order;
    EdgeToken *first_token;
    EdgeLine *next;
};

struct TriangulationText {
    int num_tetrahedra;    // the largest tetrahedron number in any token
    EdgeLine *first_edge;
    Boolean number_out_of_range;  // some number did not fit in an int: never valid
};

extern const int vertex_at_faces[4][4];

Triangulation *readTriangulation(FILE *fp);
TriangulationText *readEdgeFormat(FILE *fp);
int verifyEdgeFormat(TriangulationText *text);
Triangulation *edgeFormatToTriangulation(TriangulationText *text);
void freeEdgeFormat(TriangulationText *text);

// --- dump_triangulation ---
// A diagnostic print of the combinatorics and the solver's per-tetrahedron
// data on standard output.
void print_permutation(Permutation p);
void dump_triangulation(Triangulation *manifold);

#endif
