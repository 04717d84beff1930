// ordersolve's build of the kernel: the operations of the orbifold solver in
// which this program differs from the shared form. main installs this record
// before it reads anything; every field not named here keeps the shared form.

#include "ordersolve_forms.h"

const KernelForms ordersolve_forms = {
    .program = "ordersolve",                        // the name in diagnostics
    .solve_computes_tilts = FALSE,                  // my_do_Dehn_filling leaves the tilts alone
    .convergence_stops_on_quadratic_stall = TRUE,   // check_convergence: a stall after quadratic convergence ends it
    .sine_derivatives_with_cofactors = TRUE,        // the sine-form derivatives' extra cofactors
    .classification_by_volume_threshold = TRUE,     // my_identify_solution_type: geometric needs volume above 1e-4
};
