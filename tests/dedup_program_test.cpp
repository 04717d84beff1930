// The dedup program as a user runs it: list files in, the survivors on
// standard output and in the output list, messages and exit status; and the
// safety of an existing output list when something goes wrong.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"

namespace {

// Must stay above fatal_cases, which reads it during static initialization; within a file that
// runs in order of definition.
const std::string fatal_in_remove_duplicates =
    "A fatal error has occurred in the function remove_duplicates() in the file dedup.\n";

// A fresh directory for one test's list files, removed at the end.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        // mkdtemp() writes the directory's name over the X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char name[] = "/tmp/dedup_testXXXXXX";
        if (mkdtemp(name) == nullptr)
            std::abort();
        path = name;
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early. A failed
    // removal is reported but does not fail the test.
    ~ScratchDir()
    {
        if (std::system(("rm -rf '" + path + "'").c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", path.c_str());
    }
    std::string file(const std::string &name) const { return path + "/" + name; }
};

void write_file(const std::string &path, const std::string &text)
{
    FILE *file = std::fopen(path.c_str(), "w");
    // A failed ASSERT returns from this helper alone; the calling test goes on. The macro also
    // requires the function to return void.
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Any failure of stat() counts as absent, and a directory counts as present.
bool exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Runs dedup in the fixture directory, so that the lists name fixtures by
// their file names alone.
ChildResult run_dedup(const std::vector<std::string> &args)
{
    return run_program("dedup", args, test_data_path("dedup"));
}

// One run of the program: survivors is the text expected both on standard output and in the output
// list.
struct ListCase {
    const char *name;
    std::string list;
    std::string survivors;
};

// The first entry of a group of duplicates survives with its whole line, extra tokens included:
// As3.tri stays and the later As7.tri goes. One newline follows the last survivor, so a list whose
// last surviving line has its own newline ends in an empty line, while "A.tri\nB.tri" just gets
// the newline it lacked.
const ListCase list_cases[] = {
    {"relabelled, singular and repeated", "A.tri\nB.tri\nArel.tri\nAs3.tri\nAs7.tri\nA.tri\nA.tri\n",
     "A.tri\nB.tri\nAs3.tri\n\n"},
    {"figure-eight, relabelled copy, sister", "figure_eight.tri\nfigure_eight_relabelled.tri\nsister.tri\n",
     "figure_eight.tri\nsister.tri\n\n"},
    {"extra tokens and leading blanks", "  A.tri 12 third more\n\tB.tri\t7 x\nArel.tri 3 A\n",
     "  A.tri 12 third more\n\tB.tri\t7 x\n\n"},
    {"last line without a newline", "A.tri\nB.tri", "A.tri\nB.tri\n"},
    {"one entry", "A.tri\n", "A.tri\n\n"},
    {"blank lines are no entries", "\nA.tri\n   \n\t\nArel.tri\n\nB.tri\n\n", "A.tri\nB.tri\n\n"},
    {"carriage returns kept", "A.tri\r\nArel.tri\r\nB.tri\r\n", "A.tri\r\nB.tri\r\n\n"},
    {"a cover is not one component of a disjoint union", "A_cover.tri\ntwo_A.tri\n", "A_cover.tri\ntwo_A.tri\n\n"},
};

}  // namespace

TEST(DedupProgram, ListTable)
{
    for (const ListCase &c : list_cases) {
        ScratchDir dir;
        write_file(dir.file("list"), c.list);
        // The program runs in the fixture directory, so the scratch files are passed by absolute
        // path.
        ChildResult result = run_dedup({dir.file("list"), dir.file("out")});
        EXPECT_EQ(result.exit_status, 0) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(result.out, c.survivors) << c.name;
        EXPECT_EQ(file_contents(dir.file("out")), c.survivors) << c.name;
    }
}

TEST(DedupProgram, EmptyListGivesAnEmptyOutputListAndNoOutput)
{
    ScratchDir dir;
    write_file(dir.file("list"), "");
    // Old contents make the difference between a list that was emptied and one that was left
    // alone.
    write_file(dir.file("out"), "old contents\n");
    ChildResult result = run_dedup({dir.file("list"), dir.file("out")});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(exists(dir.file("out")));
    // With no survivors the closing newline is left out too.
    EXPECT_EQ(file_contents(dir.file("out")), "");
}

TEST(DedupProgram, ItsOwnOutputComesBackUnchanged)
{
    ScratchDir dir;
    write_file(dir.file("list"), "A.tri\nB.tri\nArel.tri\nAs3.tri\nAs7.tri\n");
    ChildResult first = run_dedup({dir.file("list"), dir.file("out1")});
    // The first output ends in an empty line. Read back, that is no entry, so the second output
    // does not grow by another newline.
    ChildResult second = run_dedup({dir.file("out1"), dir.file("out2")});
    EXPECT_EQ(first.out, "A.tri\nB.tri\nAs3.tri\n\n");
    EXPECT_EQ(second.exit_status, 0);
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(file_contents(dir.file("out2")), file_contents(dir.file("out1")));
}

TEST(DedupProgram, SameInputAndOutputListRewritesItWithoutDuplicates)
{
    ScratchDir dir;
    // Longer than any stdio buffer, so that a list truncated before it is read
    // through would show.
    std::string padding(40000, ' ');
    std::string first = "A.tri" + padding + "first\n";
    // The list is 80038 bytes long: two lines of about 40000 characters, then two short ones.
    // B.tri lies beyond both long lines, so its survival shows that the input was read to the end
    // before the same file was rewritten.
    write_file(dir.file("list"), first + "Arel.tri" + padding + "second\nB.tri\nA.tri\n");
    ChildResult result = run_dedup({dir.file("list"), dir.file("list")});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, first + "B.tri\n\n");
    EXPECT_EQ(file_contents(dir.file("list")), first + "B.tri\n\n");
}

TEST(DedupProgram, LongLinesAndLongPathsAreWholeEntries)
{
    ScratchDir dir;
    // A path of more than 200 characters naming a copy of A.
    std::string long_name = std::string(230, 'p');
    // The fixture is copied because its own path is short. The name's 230 characters stay below
    // the usual limit of 255 for one path component.
    write_file(dir.file(long_name), file_contents(test_data_path("dedup/A.tri")));
    std::string long_path = dir.file(long_name);
    ASSERT_GT(long_path.size(), 200u);
    // A line of more than 400 characters, with a third token of more than 200.
    std::string long_line = "B.tri" + std::string(150, ' ') + "42 " + std::string(300, 't') + " tail\n";
    // 5 + 150 + 3 + 300 + 6 = 464 characters. The check keeps the case meaningful if the pieces
    // are changed.
    ASSERT_GT(long_line.size(), 400u);
    // The long path comes first, so it is the survivor, and both A.tri and the second mention of
    // the long path are dropped as its duplicates. A path cut short would fail to open instead.
    write_file(dir.file("list"), long_path + "\n" + long_line + "A.tri\n" + long_path + " again\n");
    ChildResult result = run_dedup({dir.file("list"), dir.file("out")});
    std::string survivors = long_path + "\n" + long_line + "\n";
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, survivors);
    EXPECT_EQ(file_contents(dir.file("out")), survivors);
}

struct FatalCase {
    const char *name;
    std::string list;
    std::string err;
};

// A good entry stands before the bad one in each list, so the run fails after it has something it
// could have printed. Reading a directory ends in a different message from a missing or
// unverifiable file.
const FatalCase fatal_cases[] = {
    {"listed file missing", "A.tri\nno_such_file\n", "error opening no_such_file.\n" + fatal_in_remove_duplicates},
    {"listed file fails verification", "A.tri\nunverified.tri\n", "failed to verify tri\n" + fatal_in_remove_duplicates},
    {"listed path is a directory", "A.tri\n.\n",
     "A fatal error has occurred in the function bad file() in the file poo.\n"},
};

// A run that ends in a fatal error leaves an existing output list as it was
// and writes no list line to standard output.
TEST(DedupProgram, FatalErrorsLeaveAnExistingOutputListIntact)
{
    for (const FatalCase &c : fatal_cases) {
        ScratchDir dir;
        write_file(dir.file("list"), c.list);
        write_file(dir.file("out"), "old list\n");
        ChildResult result = run_dedup({dir.file("list"), dir.file("out")});
        EXPECT_EQ(result.exit_status, 1) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        // Empty even though A.tri was fine: survivors are not printed as they are found, but after
        // the whole list has been compared.
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(file_contents(dir.file("out")), "old list\n") << c.name;
    }
}

TEST(DedupProgram, ArgumentErrors)
{
    ScratchDir dir;
    // A valid list, so that the cases with a bad output path fail for that reason and not because
    // of the input.
    write_file(dir.file("list"), "A.tri\n");
    mkdir(dir.file("a_directory").c_str(), 0755);
    struct ArgumentCase {
        const char *name;
        std::vector<std::string> args;
    };
    const ArgumentCase cases[] = {
        {"no arguments", {}},
        {"one argument", {dir.file("list")}},
        {"three arguments", {dir.file("list"), dir.file("out"), dir.file("more")}},
        {"input list missing", {dir.file("missing"), dir.file("out")}},
        {"input list is a directory", {dir.file("a_directory"), dir.file("out")}},
        {"output list is a directory", {dir.file("list"), dir.file("a_directory")}},
        {"output list in a missing directory", {dir.file("list"), dir.file("missing/out")}},
    };
    for (const ArgumentCase &c : cases) {
        ChildResult result = run_dedup(c.args);
        // These errors end with status 0, unlike the fatal ones, so the message is what tells a
        // caller that nothing was done.
        EXPECT_EQ(result.exit_status, 0) << c.name;
        EXPECT_EQ(result.err, "Invalid arguments.\n") << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        // Holds for the missing input list too, so the input has to be checked before the output
        // list is created.
        EXPECT_FALSE(exists(dir.file("out"))) << c.name << ": the output list was created";
    }
}

TEST(DedupProgram, WriteErrorOnTheOutputListIsFatal)
{
    // Writing to this Linux device fails as on a full disk although opening it succeeds, so the
    // error appears at the write or the flush. Systems without it skip the test.
    if (!exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ScratchDir dir;
    write_file(dir.file("list"), "A.tri\n");
    ChildResult result = run_dedup({dir.file("list"), "/dev/full"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "error writing /dev/full.\n"
              "A fatal error has occurred in the function write_output_list() in the file dedup.\n");
}

// The example of the README, run from the top of the repository.
TEST(DedupProgram, ReadmeExample)
{
    ScratchDir dir;
    // The working directory is the parent of the examples directory, which lets the list name its
    // files as "examples/dedup/...". The output path is absolute and unaffected by that.
    ChildResult result = run_program("dedup", {"examples/dedup/list.txt", dir.file("survivors.txt")}, example_path(".."));
    std::string survivors = "examples/dedup/figure_eight.tri\nexamples/dedup/sister.tri\n\n";
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, survivors);
    EXPECT_EQ(file_contents(dir.file("survivors.txt")), survivors);
}
