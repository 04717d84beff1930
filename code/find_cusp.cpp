// Finding a cusp by its index: the first cusp in list order carrying it.
// Asking for an index that no cusp carries is fatal.

#include "kernel.h"
#include "find_cusp.h"

Cusp *find_cusp(Triangulation *manifold, int cusp_index)
{
    for (Cusp *cusp : all_cusps(manifold))
        if (cusp->index == cusp_index)
            return cusp;
    uFatalError("find_cusp", "find_cusp");
}
