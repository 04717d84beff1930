// Reading dedup's list file into entries: the tokens of a line, lines without
// a path, lines of any length, and writing the entries back.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "remove_duplicates.h"
#include "test_support.h"

namespace {

// Copies of one entry's strings, so that they outlive free_entry() and compare by content.
struct Entry {
    std::string path, line, third_token;
};

// Releases one entry but not the one after it: a caller walking a chain must save next first. The
// strings go before the struct, since their pointers are read from it.
void free_entry(ListLine *entry)
{
    my_free(entry->path);
    my_free(entry->line);
    my_free(entry->third_token);
    my_free(entry);
}

// A memory stream over text (an empty text reads as an empty file).
FILE *open_text(const std::string &text)
{
    // fmemopen() may refuse a size of zero, so an empty text gets a stream that is at its end from
    // the start.
    if (text.empty())
        return std::fopen("/dev/null", "r");
    // The cast is sound because the stream is opened for reading. The stream reads text in place,
    // so text must outlive it.
    return fmemopen(const_cast<char *>(text.data()), text.size(), "r");
}

std::vector<Entry> read_list(const std::string &text)
{
    std::vector<Entry> entries;
    FILE *file = open_text(text);
    ListLine *entry;
    while ((entry = store_line(file)) != nullptr) {
        // The line is taken by its stored length and not up to a terminator, so a wrong
        // line_length shows as a mismatch. An entry without a third token must hold an empty
        // string here, as a null pointer cannot become a std::string.
        entries.push_back({entry->path, std::string(entry->line, entry->line_length), entry->third_token});
        EXPECT_EQ(entry->next, nullptr);
        free_entry(entry);
    }
    std::fclose(file);
    return entries;
}

struct LineCase {
    const char *name;
    std::string text;
    std::vector<Entry> entries;
};

// Digits after the path are skipped, and what follows them is the third token: "A 12x" gives path
// "A" and token "x". The texts with a NUL byte pass their lengths, 12 and 5, because a plain
// literal would be cut at the NUL.
const LineCase line_cases[] = {
    {"path only", "A\n", {{"A", "A\n", ""}}},
    {"leading blanks, digits, third token and more",
     " \t dir/A  12  third rest\n",
     {{"dir/A", " \t dir/A  12  third rest\n", "third"}}},
    {"no digits before the third token", "A third\n", {{"A", "A third\n", "third"}}},
    {"digits only after the path", "A 12\n", {{"A", "A 12\n", ""}}},
    {"digits run into the third token", "A 12x\n", {{"A", "A 12x\n", "x"}}},
    {"no newline at the end", "A\nB 3 c", {{"A", "A\n", ""}, {"B", "B 3 c", "c"}}},
    {"blank and white-space lines pass", "\n \t\r\nA\n\n\nB\n   ", {{"A", "A\n", ""}, {"B", "B\n", ""}}},
    {"empty list", "", {}},
    // The rest of a line after a NUL byte is not part of it, newline included.
    {"text ends at a NUL byte", std::string("A 3\0B 7 t\nC\n", 12), {{"A", "A 3", ""}, {"C", "C\n", ""}}},
    {"NUL byte first", std::string("\0A\nB\n", 5), {{"B", "B\n", ""}}},
};

}  // namespace

TEST(ListFile, StoreLineTable)
{
    for (const LineCase &c : line_cases) {
        std::vector<Entry> entries = read_list(c.text);
        ASSERT_EQ(entries.size(), c.entries.size()) << c.name;
        for (size_t i = 0; i < entries.size(); i++) {
            EXPECT_EQ(entries[i].path, c.entries[i].path) << c.name;
            EXPECT_EQ(entries[i].line, c.entries[i].line) << c.name;
            EXPECT_EQ(entries[i].third_token, c.entries[i].third_token) << c.name;
        }
    }
}

TEST(ListFile, LongLineIsOneEntry)
{
    std::string path = std::string(1000, 'p');
    std::string third = std::string(5000, 't');
    // 2 + 1000 + 3 + 5000 + 1 = 6006 characters; "next" behind it shows that reading resumes right
    // after the newline.
    std::string line = "  " + path + " 7 " + third + "\n";
    std::vector<Entry> entries = read_list(line + "next\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, path);
    EXPECT_EQ(entries[0].third_token, third);
    EXPECT_EQ(entries[0].line, line);
    EXPECT_EQ(entries[1].path, "next");
}

TEST(ListFile, OutputWritesEveryLineThenOneNewlineAndFreesTheEntries)
{
    std::string text = "A 1 x\nB\r\nC";
    FILE *in = open_text(text);
    // Taken before the first store_line(), so that an equal count later means that the entries are
    // gone.
    int before = malloc_calls();
    ListLine *head = nullptr;
    ListLine **tail = &head;
    // The null that ends the loop is stored through tail as well, which terminates the list.
    while ((*tail = store_line(in)) != nullptr)
        tail = &(*tail)->next;
    std::fclose(in);

    char *written = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&written, &size);
    // output() frees the list in the child; the parent's copy stays valid and is freed at the end
    // of the test.
    ChildResult child = run_in_child([&] {
        output(head, out);
        // A memory stream sets its buffer pointer on flush or close, so written is not usable
        // before this.
        std::fclose(out);
        std::fputs(written, stderr);
        std::exit(malloc_calls() == before ? 0 : 3);
    });
    EXPECT_EQ(child.exit_status, 0) << "entries not all freed";
    EXPECT_EQ(child.out, "A 1 x\nB\r\nC\n");
    EXPECT_EQ(child.err, "A 1 x\nB\r\nC\n");
    std::fclose(out);
    std::free(written);
    for (ListLine *entry = head; entry != nullptr;) {
        ListLine *next = entry->next;
        free_entry(entry);
        entry = next;
    }
}
