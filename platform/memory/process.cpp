// The process's side: nothing to connect to, start or release but the
// windows, which the layer closes.
#include <cstdlib>
#include <string>

#include "backend.h"

namespace memory {

Probed probe(std::string&) { return Probed::ready; }

void start_platform() {}

void end_platform(int exit_code, const char*) { std::exit(exit_code); }

}  // namespace memory
