// dedup's own forms of shared kernel operations.

#ifndef DEDUP_FORMS_H
#define DEDUP_FORMS_H

#include "kernel.h"

extern const KernelForms dedup_forms;

#endif
