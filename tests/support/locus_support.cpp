#include "locus_support.h"

#include <cstring>
#include <deque>

#include <gtest/gtest.h>

#include "test_support.h"

FILE *open_locus_text(const std::string &text)
{
    // The buffers stay for the whole run: a stream may be left open by the
    // reader, and fmemopen reads from the caller's buffer.
    static std::deque<std::string> buffers;
    buffers.push_back(text);
    std::string &buffer = buffers.back();
    return fmemopen(buffer.data(), buffer.size(), "r");
}

std::string locus_fixture(const std::string &file_name) { return file_contents(test_data_path("locus/" + file_name)); }

Locus *locus_from_text(const std::string &text, double order, Boolean torus_flag)
{
    int **vertices = nullptr;
    int n = read_file(open_locus_text(text), &vertices);
    EXPECT_GT(n, 0);
    if (n == 0)
        return nullptr;
    return plantri2locus(n, vertices, order, torus_flag);
}

Locus *locus_from_fixture(const std::string &file_name, double order, Boolean torus_flag)
{
    std::string text = locus_fixture(file_name);
    EXPECT_FALSE(text.empty()) << file_name;
    return locus_from_text(text, order, torus_flag);
}
