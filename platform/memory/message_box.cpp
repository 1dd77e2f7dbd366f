// No box to show: the result goes to standard output as --print writes it,
// where a script or a person at a terminal reads it.
#include <cstdio>

#include "backend.h"

namespace memory {

bool show_message(const char*, const char* text) {
    std::printf("%s\n", text);
    return std::fflush(stdout) == 0;
}

}  // namespace memory
