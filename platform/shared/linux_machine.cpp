// The machine's side of a Linux record (see linux_machine.h).
#include "linux_machine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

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

// The first line of a small file such as sysfs keeps, trimmed; null where
// it cannot be read or is empty.
Conditions first_line(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line)) return nullptr;
    const std::size_t end = line.find_last_not_of(" \t\r");
    if (end == std::string::npos) return nullptr;
    return line.substr(0, end + 1);
}

// MemTotal of /proc/meminfo, which counts in kibibytes ("kB").
Conditions memory_bytes() {
    const Conditions total = first_value("/proc/meminfo", "MemTotal", ':');
    if (!total.is_string()) return nullptr;
    const std::string text = total.get<std::string>();
    std::size_t digits = 0;
    long long kib = 0;
    try {
        kib = std::stoll(text, &digits);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (kib <= 0 || text.substr(digits).find("kB") == std::string::npos) return nullptr;
    return kib * 1024;
}

// False where a mains or USB supply is online or there is no battery at
// all (a desktop, most virtual machines); true on batteries alone; null
// where the kernel shows no power supplies to read.
Conditions on_battery() try {
    std::error_code error;
    std::filesystem::directory_iterator supplies("/sys/class/power_supply", error);
    if (error) return nullptr;
    bool battery = false, mains_online = false;
    for (const auto& supply : supplies) {
        const Conditions type = first_line(supply.path() / "type");
        if (!type.is_string()) continue;
        if (type == "Battery") battery = true;
        if ((type == "Mains" || type == "USB") && first_line(supply.path() / "online") == "1") mains_online = true;
    }
    return battery && !mains_online;
} catch (const std::exception&) {
    // A supply that went away while it was read (sysfs throws from the
    // directory's iterator): nothing sure can be said.
    return nullptr;
}

// One entry per DRM card (/sys/class/drm/cardN, not its connectors) that
// has a device: its kernel driver and PCI (or other bus) ids. None where
// there is no /sys/class/drm; null where reading it failed half-way.
Conditions gpus() try {
    std::vector<std::pair<int, std::string>> cards;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/drm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 5 || name.compare(0, 4, "card") != 0 ||
            name.find_first_not_of("0123456789", 4) != std::string::npos)
            continue;
        if (std::filesystem::exists(entry.path() / "device", error))
            cards.emplace_back(std::stoi(name.substr(4)), name);
    }
    std::sort(cards.begin(), cards.end());
    Conditions all = Conditions::array();
    for (const auto& [number, name] : cards) {
        const std::filesystem::path device = std::filesystem::path("/sys/class/drm") / name / "device";
        const std::filesystem::path driver = std::filesystem::read_symlink(device / "driver", error);
        all.push_back({{"card", name},
                       {"driver", error ? Conditions(nullptr) : Conditions(driver.filename().string())},
                       {"vendor_id", first_line(device / "vendor")},
                       {"device_id", first_line(device / "device")}});
    }
    return all;
} catch (const std::exception&) {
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
    machine["memory_bytes"] = memory_bytes();
    machine["cpu_governor"] = first_line("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    machine["on_battery"] = on_battery();
    machine["gpus"] = gpus();
}
