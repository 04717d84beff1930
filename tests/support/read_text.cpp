// Reading a triangulation from a string, kept apart from the other helpers so
// that tests which never read a file do not link the reader.

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "test_support.h"
#include "triangulation_text.h"

Triangulation *read_triangulation_text(const std::string &text)
{
    FILE *fp = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    if (fp == nullptr)
        std::abort();
    Triangulation *manifold = readTriangulation(fp);
    std::fclose(fp);
    return manifold;
}

Triangulation *read_fixture(const std::string &file_name)
{
    Triangulation *manifold = read_triangulation_text(file_contents(test_data_path(file_name)));
    if (manifold == nullptr)
        ADD_FAILURE() << "cannot read " << file_name;
    return manifold;
}

Triangulation *read_dedup_fixture(const std::string &file_name) { return read_fixture("dedup/" + file_name); }
