/*
 * Runs a function or a built program in a forked child and hands back its exit status and captured
 * output, so that a crash or process exit in the code under test does not end the test process.
 * Both runners share run_forked and differ only in what the child does there. The remaining
 * functions build paths, read files and make test names.
 */
#include "test_support.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>


namespace {
std::string slurp_fd(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

// Maps the wait status to one number: an exit code stays 0 or more, death by signal 6 gives -6,
// and anything else gives -1000.
int decode_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return -1000;
}

// Output goes to temporary files, so a child that writes a lot never blocks.
ChildResult run_forked(const std::function<void()> &child_body)
{
    char out_name[] = "/tmp/kernel_test_outXXXXXX";
    char err_name[] = "/tmp/kernel_test_errXXXXXX";
    int out_fd = mkstemp(out_name);
    int err_fd = mkstemp(err_name);
    // Text still buffered at the fork would be copied into the child and written a second time.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        child_body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ChildResult result;
    result.exit_status = decode_status(status);
    // The child's descriptors share their file offset with these, so it stands where the child
    // stopped writing and must be rewound before reading.
    lseek(out_fd, 0, SEEK_SET);
    lseek(err_fd, 0, SEEK_SET);
    result.out = slurp_fd(out_fd);
    result.err = slurp_fd(err_fd);
    close(out_fd);
    close(err_fd);
    unlink(out_name);
    unlink(err_name);
    return result;
}
}

ChildResult run_in_child(const std::function<void()> &body)
{
    return run_forked([&] {
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        // Unlike _exit, this runs the exit handlers and static destructors in the child.
        std::exit(0);
    });
}

ChildResult run_program(const std::string &name, const std::vector<std::string> &args, const std::string &cwd)
{
    std::string program = std::string(PROGRAM_DIR) + "/" + name;
    return run_forked([&] {
        // Status 126 stands for a failed directory change, 127 below for execv returning, which it
        // does only on failure.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    });
}

std::string test_data_path(const std::string &file_name) { return std::string(TEST_DATA_DIR) + "/" + file_name; }

std::string example_path(const std::string &file_name) { return std::string(EXAMPLES_DIR) + "/" + file_name; }

std::string file_contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string parameter_name(const char *case_name)
{
    std::string name;
    for (const char *p = case_name; *p != '\0'; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}
