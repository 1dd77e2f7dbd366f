// The machine's side of a Linux record (see linux_machine.h).
#include "linux_machine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// The value of the first line of `path` that starts with `key` and a
// separator (`:` in /proc/cpuinfo, `=` in os-release), trimmed of blanks
// and quotes; null when there is none.
Conditions first_value(const char* path, const std::string& key, char separator) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const std::size_t at = line.find(separator, key.size());
        if (at == std::string::npos || line.find_first_not_of(" \t", key.size()) != at) continue;
        const std::size_t begin = line.find_first_not_of(" \t\"'", at + 1);
        const std::size_t end = line.find_last_not_of(" \t\"'");
        if (begin == std::string::npos || end < begin) return nullptr;
        return line.substr(begin, end - begin + 1);
    }
    return nullptr;
}

}  // namespace

void read_linux_machine(Conditions& machine) {
    // x86 says "model name"; many ARM kernels say only "Hardware" or "Model".
    Conditions cpu = first_value("/proc/cpuinfo", "model name", ':');
    if (cpu.is_null()) cpu = first_value("/proc/cpuinfo", "Model", ':');
    if (cpu.is_null()) cpu = first_value("/proc/cpuinfo", "Hardware", ':');
    machine["cpu_model"] = cpu;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    machine["cpu_count"] = online > 0 ? Conditions(online) : Conditions(nullptr);
    Conditions os = first_value("/etc/os-release", "PRETTY_NAME", '=');
    if (os.is_null()) os = first_value("/usr/lib/os-release", "PRETTY_NAME", '=');
    machine["os"] = os;
    utsname names{};
    machine["kernel"] = uname(&names) == 0 ? Conditions(std::string(names.sysname) + " " + names.release)
                                           : Conditions(nullptr);
}
