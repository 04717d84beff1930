// dedup's build of the graph front end's entry.

#ifndef DEDUP_GRAPH2MANIFOLD_H
#define DEDUP_GRAPH2MANIFOLD_H

#include <cstdio>

#include "kernel.h"

// Reads a locus file and triangulates its complement as the shared entry
// does, without a torus flag (a vertex-free loop always gets a 2-valent
// vertex) and without handing out the record count. With dedup's forms in
// force the reader's vertex lists stay allocated, every real cusp gets a
// cone-point array and cone orders are written for every order > -1.
Triangulation *graph2manifold(FILE *fp, double order);

#endif
