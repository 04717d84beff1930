// Canonization: a proto-canonical triangulation on the shape-parameter
// structure (the first stage), turned into the canonical retriangulation of
// the canonical cell decomposition (the second). The result depends only on
// the manifold.

#include "kernel.h"
#include "canonize.h"
#include "proto_canonize.h"
#include "canonical_retriangulation.h"

FuncResult canonize(Triangulation *manifold)
{
    // The shape form in every program: canonization needs the complete
    // shapes, whatever solver a program's forms prefer.
    if (proto_canonize_by_shapes(manifold) == result_failed)
        return result_failed;
    canonical_retriangulation(manifold);
    return result_ok;
}
