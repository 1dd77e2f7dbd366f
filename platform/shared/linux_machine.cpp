// The machine's side of a Linux record (see linux_machine.h).
#include "linux_machine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "host_machine.h"

namespace {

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

// A file's text as the host's files are read (host_machine.h).
std::optional<std::string> text_of_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

void read_linux_machine(Conditions& machine) {
    read_host_machine(machine, "", text_of_file);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    machine["cpu_count"] = online > 0 ? Conditions(online) : Conditions(nullptr);
    utsname names{};
    machine["kernel"] = uname(&names) == 0 ? Conditions(std::string(names.sysname) + " " + names.release)
                                           : Conditions(nullptr);
    machine["cpu_governor"] = first_line("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    machine["on_battery"] = on_battery();
    machine["gpus"] = gpus();
}
