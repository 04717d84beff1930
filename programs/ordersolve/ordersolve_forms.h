// ordersolve's own forms of shared kernel operations.

#ifndef ORDERSOLVE_FORMS_H
#define ORDERSOLVE_FORMS_H

#include "kernel.h"

extern const KernelForms ordersolve_forms;

#endif
