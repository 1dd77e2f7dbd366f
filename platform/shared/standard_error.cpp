#include "standard_error.h"

#include <cstdio>

void write_standard_error(const char* line) { std::fprintf(stderr, "%s\n", line); }
