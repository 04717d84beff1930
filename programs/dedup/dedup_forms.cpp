// dedup's build of the kernel: no orbifold solver, so no Gram data, no
// Chern-Simons bookkeeping and no cone points. main installs this record
// before it reads anything.

#include "dedup_forms.h"

const KernelForms dedup_forms = {
    .program = "dedup",
    .reader_identifies_cusps = FALSE,
    .free_releases_cone_points = FALSE,
    .copy_shares_cone_points = TRUE,
    .cusp_euler_rejects_odd_count = TRUE,
    .dump_prints_dihedral_angles = TRUE,
    .moves_carry_solver_data = FALSE,
    .simplification_clears_structures = FALSE,
    .orient_rejects_known_CS = TRUE,
    .orientation_transfers_curves = TRUE,
    .orient_marks_orbifold_cusps = TRUE,
};
