// Locus graphs for the tests: files of tests/data/locus and texts in memory.

#ifndef LOCUS_SUPPORT_H
#define LOCUS_SUPPORT_H

#include <cstdio>
#include <string>

#include "kernel.h"
#include "locusbuild.h"

// A stream over the text (fmemopen on a copy that lives as long as the
// process); the reader closes it.
FILE *open_locus_text(const std::string &text);

// The text of tests/data/locus/<file_name>.
std::string locus_fixture(const std::string &file_name);

// read_file and plantri2locus on a fixture; the test frees the Locus.
Locus *locus_from_text(const std::string &text, double order, Boolean torus_flag);
Locus *locus_from_fixture(const std::string &file_name, double order, Boolean torus_flag);

#endif
