// ordersolve's build of the kernel: the operations of the orbifold solver in
// which this program differs from the shared form. main installs this record
// before it reads anything.

#include "ordersolve_forms.h"

const KernelForms ordersolve_forms = {
    .program = "ordersolve",
    .classification_by_volume_threshold = TRUE,  // last: fields follow the order of KernelForms
};
