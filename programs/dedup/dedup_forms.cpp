// dedup's build of the kernel: no orbifold solver, so no Gram data, no
// Chern-Simons bookkeeping and no cone points from its reader; its graph front
// end keeps the reader's vertex lists. main installs this record before it
// reads anything; every field not named here keeps the shared form.

#include "dedup_forms.h"

const KernelForms dedup_forms = {
    .program = "dedup",                         // the name in diagnostics
    .reader_identifies_cusps = FALSE,           // edgeFormatToTriangulation stops after count_cusps
    .dump_prints_dihedral_angles = TRUE,        // dump_triangulation's second section: the dihedral angles
    .free_releases_cone_points = FALSE,         // free_triangulation and identify_cusps release no cone_points
    .copy_shares_cone_points = TRUE,            // copy_triangulation's cusps share their source's cone_points
    .cusp_euler_rejects_odd_count = TRUE,       // compute_cusp_Euler_characteristics: an odd count is fatal
    .moves_carry_solver_data = FALSE,           // two_to_three and three_to_two carry no inner products or angles
    .simplification_clears_structures = FALSE,  // basic_simplification neither clears the structures nor updates the fudge
    .orient_rejects_known_CS = TRUE,            // extend_orientation: a known Chern-Simons value or fudge is fatal
    .orient_marks_orbifold_cusps = TRUE,        // orient: an orbifold cusp makes the result an orbifold
    .locus_frees_vertex_lists = FALSE,          // plantri2locus keeps the reader's vertex lists
    .graph_cone_points_for_every_cusp = TRUE,   // the graph file's identify_cusps: an array for every real cusp
    .graph_orders_above_minus_one = TRUE,       // graph2manifold writes the orders above -1
};
