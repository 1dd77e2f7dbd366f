// What the record says about the system the web build runs on.
#include <nlohmann/json.hpp>

#include "backend.h"

namespace web {

void read_conditions(Conditions& window_system, Conditions& machine) {
    for (const char* field : {"cpu_model", "cpu_count", "os", "kernel"}) machine[field] = nullptr;
}

}  // namespace web
