// ordersolve's build of the kernel: the operations of the orbifold solver in
// which this program differs from the shared form. main installs this record
// before it reads anything.

#include "ordersolve_forms.h"

const KernelForms ordersolve_forms = {
    .program = "ordersolve",
    .solve_computes_tilts = FALSE,                  // my_do_Dehn_filling leaves the tilts alone
    .convergence_stops_on_quadratic_stall = TRUE,   // check_convergence's extra clause
    .sine_derivatives_with_cofactors = TRUE,        // sine-form derivatives' evaluation order
    .classification_by_volume_threshold = TRUE,  // last: fields follow the order of KernelForms
};
