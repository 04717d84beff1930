// dedup's list file and its duplicate removal: reading the list, comparing each
// surviving entry's triangulation with those of the later entries, and writing
// the survivors back.

#ifndef REMOVE_DUPLICATES_H
#define REMOVE_DUPLICATES_H

#include <cstddef>
#include <cstdio>

#include "kernel.h"

// One entry of the input list: one physical line that names a path.
struct ListLine {
    char *path;          // the line's first token, NUL-terminated
    char *line;          // the whole line as read (up to a NUL byte), newline included when there was one
    size_t line_length;  // bytes in line (it is written back byte for byte)
    char *third_token;   // the token after the optional run of digits; stored, never read
    ListLine *next;      // next entry in list order
};

// The next entry of the list, or nullptr at the end of the file. Lines without a
// path (empty, or white space only) are no entries and are passed over.
ListLine *store_line(FILE *file);

// Removes and frees every entry after the first whose triangulation is the
// same as that of an earlier surviving entry.
void remove_duplicates(ListLine *head);

// Writes every entry's line, then one newline, to standard output and to file;
// frees every entry.
void output(ListLine *head, FILE *file);

// Truncates the output list at path and writes the list to it through output
// (nothing at all for an empty list). Failing to open or write it is fatal.
void write_output_list(const char *path, ListLine *head);

// TRUE when the isometry test finds manifold0 and manifold1 the same within
// 500 randomizations of manifold1 and then 500 of manifold0. Changes both.
Boolean same_manifold(Triangulation *manifold0, Triangulation *manifold1);

#endif
