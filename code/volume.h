// Volume of the shape-parameter solution, the Lobachevsky function, and the
// volume of a birectangular tetrahedron (orthoscheme) given by its vertices.

#ifndef VOLUME_H
#define VOLUME_H

#include "kernel.h"

// Volume of the filled structure's latest iterate; precision, when not
// nullptr, receives the decimal places on which the last two iterates agree.
double volume(Triangulation *manifold, int *precision);
// Minus the integral from 0 to theta of log|2 sin t|: odd, of period pi.
double Lobachevsky(double theta);
double birectangular_tetrahedron_volume(O31Vector a, O31Vector b, O31Vector c, O31Vector d);

#endif
