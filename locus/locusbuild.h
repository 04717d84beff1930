// The locus graph: reading a locus file into vertex lists, building the graph
// record with the pairing of edge ends between neighbouring meetings, and
// labelling its arcs and components.

#ifndef LOCUSBUILD_H
#define LOCUSBUILD_H

#include <cstdio>

#include "kernel.h"

// One node of the diagram: a graph vertex or a crossing. The per-slot arrays
// have valence entries; slot s of a crossing carries one strand with slot
// (s + 2) mod 4.
struct Meeting {
    int is_vertex;      // 1 for a graph vertex, 0 for a crossing
    int valence;        // number of slots (edge ends)
    int *nbr_slot;      // the slot of the neighbouring meeting at which each edge ends
    int *component;     // the component number of each slot
    int *label;         // the arc label stored at a slot, or a negative mark
    Boolean visited;    // scratch mark of the connectivity search
    Tetrahedron **tets; // the tetrahedra the triangulator gives this meeting
    int *nbr;           // the index of the neighbouring meeting at each slot
};

// The graph record: meetings of the file first, meetings added later
// appended at the end, so an index never changes.
struct Locus {
    int num_meetings;
    int num_free_loops;
    int num_components;
    Meeting *meetings;
};

// Reads a locus file: returns the record count n and, for n > 0, the n vertex
// lists through vertices (list i: degree, sign, then the neighbour indices),
// and closes fp. A count that is missing or 0 gives 0, allocates nothing and
// leaves fp open. A malformed record is fatal.
int read_file(FILE *fp, int ***vertices);

// Builds and labels the graph of the vertex lists, which it then frees
// (dedup's build keeps them); order > -1 labels the arcs.
Locus *plantri2locus(int num_vertices, int **vertices, double order, Boolean torus_flag);

// Fills slot `slot` of the meeting built from vertex list `row`.
void get_meeting_info(Meeting *meeting, int row, int slot, int **vertices);

// The labelled path: one component per graph vertex, each arc labelled at
// the slot where it arrives; vertex-free loops through label_torus_components.
void create_labels_and_components(Locus *locus, Boolean torus_flag);
void label_torus_components(Locus *locus, int next_label, Boolean torus_flag);

// Shared by the two forms of growing the meeting array (2-valent vertices
// here, crossings in the triangulator): a meeting's four slot arrays with
// every entry -1, no tetrahedra; and the array grown to new_size, the old
// meetings moved (their slot arrays with them), the added ones set up. A
// smaller size is fatal. Pointers into the old array are invalid afterwards.
void set_up_meeting(Meeting *meeting, int is_vertex, int valence);
void grow_meeting_array(Locus *locus, int new_size, int is_vertex, int valence);

// The unlabelled path: one component per connected piece, no labels.
void create_components(Locus *locus);

#endif
