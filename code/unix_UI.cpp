// The user-interface callbacks: every notice, fatal error and memory
// exhaustion leaves the kernel through these, and all of them write to
// standard error. Fatal errors end the process with exit(), so output
// already written (a partial ordertable row) is flushed.

#include <cstdio>
#include <cstdlib>

#include "kernel.h"

Boolean gLongComputationInProgress = FALSE;
Boolean gLongComputationCancelled = FALSE;

void uAcknowledge(const char *message) { std::fprintf(stderr, "%s\n", message); }

void uFatalError(const char *function, const char *file)
{
    std::fprintf(stderr, "A fatal error has occurred in the function %s() in the file %s.\n", function, file);
    std::exit(1);
}

void uAbortMemoryFull()
{
    std::fprintf(stderr, "out of memory\n");
    std::exit(2);
}

int uQuery(const char *message, const int, const char *responses[], const int default_response)
{
    std::fprintf(stderr, "Q: %s\nA:  %s\n", message, responses[default_response]);
    return default_response;
}

void uLongComputationBegins(const char *, Boolean) {}

FuncResult uLongComputationContinues() { return result_ok; }

void uLongComputationEnds() {}
