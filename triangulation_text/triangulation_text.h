// The triangulation text format: its reader (parse, verification, build),
// the writer of its edge lines, and the debug dump of a triangulation.

#ifndef TRIANGULATION_TEXT_H
#define TRIANGULATION_TEXT_H

#include <cstdio>

#include "kernel.h"

// @@ the reader's records and operations @@
Triangulation *readTriangulation(FILE *fp);

#endif
