// dedup's list handling: reading the list file into entries, removing the
// entries whose triangulations are the same as an earlier survivor's, and
// writing the survivors back to standard output and the output list.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "kernel.h"
#include "remove_duplicates.h"
#include "isometry_cusped.h"
#include "simplify_triangulation.h"
#include "triangulation_text.h"
#include "triangulations.h"

namespace {

// A string of the given bytes, NUL-terminated, from my_malloc.
char *copy_bytes(const char *bytes, size_t length)
{
    char *copy = my_new<char>(length + 1);
    std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    return copy;
}

Boolean is_white(char c) { return std::isspace(static_cast<unsigned char>(c)) ? TRUE : FALSE; }

Boolean is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? TRUE : FALSE; }

// Reads one physical line, newline included when there is one, into a buffer
// from my_malloc that grows as needed. FALSE at the end of the file with
// nothing read.
Boolean read_whole_line(FILE *file, char **buffer, size_t *length)
{
    size_t capacity = 128;
    size_t used = 0;
    char *text = my_new<char>(capacity);
    int c;
    while ((c = std::getc(file)) != EOF) {
        if (used == capacity) {
            char *larger = my_new<char>(2 * capacity);
            std::memcpy(larger, text, used);
            my_free(text);
            text = larger;
            capacity *= 2;
        }
        text[used++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (used == 0) {
        my_free(text);
        return FALSE;
    }
    *buffer = text;
    *length = used;
    return TRUE;
}

// From position *at, the run of non-white characters: its start and length.
void take_token(const char *text, size_t length, size_t *at, size_t *start, size_t *token_length)
{
    *start = *at;
    while (*at < length && !is_white(text[*at]))
        (*at)++;
    *token_length = *at - *start;
}

void skip_white(const char *text, size_t length, size_t *at)
{
    while (*at < length && is_white(text[*at]))
        (*at)++;
}

void free_list_line(ListLine *entry)
{
    my_free(entry->path);
    my_free(entry->line);
    my_free(entry->third_token);
    my_free(entry);
}

// Opens and reads one listed triangulation. A file that cannot be opened, or
// that the reader rejects (it has said why), ends the run.
Triangulation *load_triangulation(const char *path)
{
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "error opening %s.\n", path);
        uFatalError("remove_duplicates", "dedup");
    }
    Triangulation *manifold = readTriangulation(file);
    std::fclose(file);
    if (manifold == nullptr)
        uFatalError("remove_duplicates", "dedup");
    return manifold;
}

}  // namespace

ListLine *store_line(FILE *file)
{
    char *text;
    size_t length;
    while (read_whole_line(file, &text, &length)) {
        // The text of a line ends at its first NUL byte, as a C string's
        // would; the rest of that line is read and dropped.
        const char *nul = static_cast<const char *>(std::memchr(text, '\0', length));
        if (nul != nullptr)
            length = static_cast<size_t>(nul - text);

        size_t at = 0;
        size_t path_start, path_length;
        skip_white(text, length, &at);
        take_token(text, length, &at, &path_start, &path_length);
        if (path_length == 0) {
            my_free(text);
            continue;
        }

        size_t third_start, third_length;
        skip_white(text, length, &at);
        while (at < length && is_digit(text[at]))
            at++;
        skip_white(text, length, &at);
        take_token(text, length, &at, &third_start, &third_length);

        ListLine *entry = my_new<ListLine>(1);
        entry->path = copy_bytes(text + path_start, path_length);
        entry->third_token = copy_bytes(text + third_start, third_length);
        entry->line = text;
        entry->line_length = length;
        entry->next = nullptr;
        return entry;
    }
    return nullptr;
}

void remove_duplicates(ListLine *head)
{
    for (ListLine *a = head; a != nullptr; a = a->next) {
        Triangulation *manifold_a = load_triangulation(a->path);
        ListLine *before_b = a;
        while (before_b->next != nullptr) {
            ListLine *b = before_b->next;
            Triangulation *manifold_b = load_triangulation(b->path);
            if (same_manifold(manifold_a, manifold_b)) {
                before_b->next = b->next;
                free_list_line(b);
            } else
                before_b = b;
            free_triangulation(manifold_b);
        }
        free_triangulation(manifold_a);
    }
}

void output(ListLine *head, FILE *file)
{
    while (head != nullptr) {
        std::fwrite(head->line, 1, head->line_length, stdout);
        std::fwrite(head->line, 1, head->line_length, file);
        ListLine *next = head->next;
        free_list_line(head);
        head = next;
    }
    std::fputs("\n", stdout);
    std::fputs("\n", file);
}

void write_output_list(const char *path, ListLine *head)
{
    FILE *file = std::fopen(path, "w");
    if (file == nullptr) {
        std::fprintf(stderr, "error opening %s.\n", path);
        uFatalError("write_output_list", "dedup");
    }
    if (head != nullptr)
        output(head, file);
    Boolean failed = std::ferror(file) ? TRUE : FALSE;
    if (std::fclose(file) != 0)
        failed = TRUE;
    if (failed) {
        std::fprintf(stderr, "error writing %s.\n", path);
        uFatalError("write_output_list", "dedup");
    }
}

Boolean same_manifold(Triangulation *manifold0, Triangulation *manifold1)
{
    for (int i = 0; i < 500; i++) {
        if (same_triangulation(manifold0, manifold1))
            return TRUE;
        randomize_triangulation(manifold1);
    }
    for (int i = 0; i < 500; i++) {
        if (same_triangulation(manifold0, manifold1))
            return TRUE;
        randomize_triangulation(manifold0);
    }
    return FALSE;
}
