// What a record says about a run in memory: the library that filled the
// boxes and its version, and the machine, which is what such a run measures.
#include <pixman.h>

#include <nlohmann/json.hpp>

#include "backend.h"
#include "platform/shared/linux_machine.h"

namespace memory {

void read_conditions(Conditions& window_system, Conditions& machine) {
    window_system["renderer"] = "pixman";
    window_system["renderer_version"] = pixman_version_string();
    read_linux_machine(machine);
}

}  // namespace memory
