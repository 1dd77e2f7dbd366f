// What the record says about the system the win32 build runs on.
#include <nlohmann/json.hpp>

#include "backend.h"

namespace win32 {

void read_conditions(Conditions& window_system, Conditions& machine) {
    for (const char* field : {"cpu_model", "cpu_count", "os", "kernel"}) machine[field] = nullptr;
}

}  // namespace win32
