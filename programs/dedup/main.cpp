// dedup: reads a list of triangulation files and writes it back, to the output
// list and to standard output, without the entries whose triangulations are
// combinatorially the same as that of an earlier surviving entry.

#include <cstdio>

#include "dedup_forms.h"
#include "remove_duplicates.h"

namespace {

int invalid_arguments()
{
    std::fprintf(stderr, "Invalid arguments.\n");
    return 0;
}

// An input list that opens but cannot be read (a directory, say) counts as
// one that cannot be opened.
Boolean list_is_readable(FILE *file)
{
    int c = std::getc(file);
    if (c == EOF)
        return std::ferror(file) ? FALSE : TRUE;
    std::ungetc(c, file);
    return TRUE;
}

// Whether the output list can be written, found without truncating it: the
// list is rewritten only after everything has been read and compared, so the
// input and output list may be the same file, and a run that ends in a fatal
// error leaves an existing output list as it was.
Boolean output_list_can_be_opened(const char *path)
{
    FILE *file = std::fopen(path, "a");
    if (file == nullptr)
        return FALSE;
    std::fclose(file);
    return TRUE;
}

}  // namespace

int main(int argc, char **argv)
{
    kernel_forms = &dedup_forms;

    if (argc != 3)
        return invalid_arguments();
    FILE *input = std::fopen(argv[1], "r");
    if (input == nullptr)
        return invalid_arguments();
    if (!list_is_readable(input) || !output_list_can_be_opened(argv[2])) {
        std::fclose(input);
        return invalid_arguments();
    }

    ListLine *head = nullptr;
    ListLine **tail = &head;
    while ((*tail = store_line(input)) != nullptr)
        tail = &(*tail)->next;
    if (std::ferror(input)) {
        std::fprintf(stderr, "error reading %s.\n", argv[1]);
        uFatalError("main", "dedup");
    }
    std::fclose(input);

    if (head != nullptr)
        remove_duplicates(head);
    write_output_list(argv[2], head);
    return 0;
}
