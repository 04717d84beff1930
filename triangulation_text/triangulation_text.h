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

// For faces a != b, the vertex c making (a, b, c, d) an even permutation;
// the edge in faces a and b joins vertex_at_faces[a][b] and [b][a].
extern const int vertex_at_faces[4][4];

// Parses, verifies and builds; nullptr, after "failed to verify tri" on
// standard error, when the text fails verification. A wrong header line is
// fatal. The file is left open.
Triangulation *readTriangulation(FILE *fp);
// The parse of the edge lines; fatal on a wrong header line.
TriangulationText *readEdgeFormat(FILE *fp);
// 1 when the text can be built: every number fits an int, every line has
// tokens of positive tetrahedra, every tetrahedron's six edges are named
// exactly once, the singular labels are in range and every face is glued one
// way only; else 0.
int verifyEdgeFormat(TriangulationText *text);
// The triangulation of a verified text, with its edge classes, singular
// data and cusps.
Triangulation *edgeFormatToTriangulation(TriangulationText *text);
// Releases the parse; nothing for nullptr.
void freeEdgeFormat(TriangulationText *text);

// --- dump_triangulation ---
// The images of vertices 0..3 on standard output, without separators (0123
// for the identity).
void print_permutation(Permutation p);
// A diagnostic print of the combinatorics and the solver's per-tetrahedron
// data on standard output; numbers the tetrahedra.
void dump_triangulation(Triangulation *manifold);

#endif
