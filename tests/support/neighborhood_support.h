// Helpers for the tests of the cusp neighbourhoods: handles on solved
// fixtures, and a check of the layout of the vertex triangles against the
// gluings and the cross sections.

#ifndef NEIGHBORHOOD_SUPPORT_H
#define NEIGHBORHOOD_SUPPORT_H

#include <string>

#include "kernel.h"
#include "cusp_neighborhoods.h"

// The figure-eight knot complement's facts at its maximal cusp, where the
// horosphere lies at height 1: cusp volume sqrt(3), meridian 1, longitude
// 2 sqrt(3), horoballs of heights 1 and 1/3. At displacement 0 every length
// is exp(-reach) times as long, every cusp area 3/16 as large.
constexpr double figure_eight_reach = 0.8369882167858358;  // ln(16/3) / 2
constexpr double figure_eight_volume = 2.0298832128193072;
constexpr double figure_eight_intercusp_distance = 1.6739764335716716;  // ln(16/3)

// The handle on a fixture of tests/data prepared as the shape-solver tests
// prepare it (curves, orientation, solve, shortest bases); the fixture
// itself is freed. nullptr when the handle refuses it.
CuspNeighborhoods *neighborhoods_of_fixture(const std::string &file_name);

// Empty when every laid-out triangle of the handle's triangulation agrees
// with its neighbours (each side the same vector as the neighbour's matching
// side, on the sheet the gluing leads to, which is laid out too) and with
// the cross sections (each side as long as the cross section's at
// displacement 0); otherwise one line per fault.
std::string position_faults(CuspNeighborhoods *cusp_neighborhoods);

// The triangles laid out on each sheet.
int triangles_in_use(Triangulation *manifold, Orientation h);

#endif
