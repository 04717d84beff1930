// Helpers shared by the tests: running code or a built program in a child
// process with its output captured, and reading triangulations from text.

#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include "kernel.h"

struct ChildResult {
    int exit_status;      // the child's exit status, or -signal when killed by one
    std::string out;      // what it wrote to standard output
    std::string err;      // what it wrote to standard error
};

// Runs body in a forked child; the child exits 0 when body returns.
ChildResult run_in_child(const std::function<void()> &body);

// Runs a built program (PROGRAM_DIR/<name>) with the given arguments and
// standard input closed; working directory cwd when given.
ChildResult run_program(const std::string &name, const std::vector<std::string> &args,
                        const std::string &cwd = "");

// Reads a triangulation from text through readTriangulation (a memory stream).
Triangulation *read_triangulation_text(const std::string &text);

// Reads the fixture tests/data/<file_name>; a file the reader rejects is a
// test failure (and gives no triangulation).
Triangulation *read_fixture(const std::string &file_name);

// Reads tests/data/dedup/<file_name>, a fixture of dedup's list tests.
Triangulation *read_dedup_fixture(const std::string &file_name);

// Path of a fixture in tests/data, of an example in examples/.
std::string test_data_path(const std::string &file_name);
std::string example_path(const std::string &file_name);

// The contents of a file, whole.
std::string file_contents(const std::string &path);

// A case's name as a parameterised test's name: every character other than
// a letter or digit becomes '_'.
std::string parameter_name(const char *case_name);

// Switches the program forms for one scope and restores the previous ones.
struct FormsScope {
    const KernelForms *saved;
    explicit FormsScope(const KernelForms *forms) : saved(kernel_forms) { kernel_forms = forms; }
    ~FormsScope() { kernel_forms = saved; }
};

// Installs test seams of a test's own for one scope and restores the
// previous ones; the kernel then calls the operations of seams (kernel.h).
struct SeamsScope {
    const TestSeams *saved;
    explicit SeamsScope(const TestSeams *seams) : saved(test_seams) { test_seams = seams; }
    ~SeamsScope() { test_seams = saved; }
};

#endif
