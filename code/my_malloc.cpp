// The kernel's allocator: every record of a triangulation comes from my_malloc
// and goes back through my_free, and net_malloc_calls counts the blocks
// outstanding, so a test can see that a run released everything it made.

#include <cstdio>
#include <cstdlib>
#include <new>

#include <unistd.h>

#include "kernel.h"

namespace {
int net_malloc_calls = 0;

// C++ containers used by any module end the process the kernel's way.
void kernel_new_handler() { uAbortMemoryFull(); }
const std::new_handler installed_new_handler = std::set_new_handler(kernel_new_handler);
}

void *my_malloc(size_t bytes)
{
    void *ptr = std::malloc(bytes == 0 ? 1 : bytes);
    if (ptr == nullptr)
        uAbortMemoryFull();
    net_malloc_calls++;
    return ptr;
}

// An empty pointer releases nothing and leaves the count alone.
void my_free(void *ptr)
{
    if (ptr == nullptr)
        return;
    std::free(ptr);
    net_malloc_calls--;
}

int malloc_calls() { return net_malloc_calls; }

void verify_my_malloc_usage()
{
    if (net_malloc_calls == 0)
        return;
    char message[256];
    long count = net_malloc_calls;
    std::snprintf(message, sizeof message,
                  "Memory allocation error:\rThere were %ld %s calls to my_malloc() than to my_free().",
                  count > 0 ? count : -count, count > 0 ? "more" : "fewer");
    uAcknowledge(message);
}

void abort_if_beyond_physical_memory(double bytes)
{
    const double physical = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
    if (physical > 0 && bytes > physical)
        uAbortMemoryFull();
}
