// A running program's package version (see debian_package.h).
#include "debian_package.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

const std::filesystem::path dpkg_info = "/var/lib/dpkg/info";

bool lists_path(const std::filesystem::path& list, const std::vector<std::string>& paths) {
    std::ifstream file(list);
    for (std::string line; std::getline(file, line);)
        for (const std::string& path : paths)
            if (line == path) return true;
    return false;
}

// The package (with its ":arch" where dpkg keeps one) whose file list
// holds one of `paths`: first the list named for the program, as most
// programs' packages are, then every list.
std::optional<std::string> owning_package(const std::vector<std::string>& paths) {
    const std::string name = std::filesystem::path(paths.front()).filename().string();
    if (lists_path(dpkg_info / (name + ".list"), paths)) return name;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dpkg_info, error)) {
        if (entry.path().extension() != ".list") continue;
        if (lists_path(entry.path(), paths)) return entry.path().stem().string();
    }
    return std::nullopt;
}

// The Version of the stanza of `package` (and its Architecture, where the
// list named one) that dpkg's status marks installed.
std::optional<std::string> installed_version(const std::string& package) {
    const std::size_t colon = package.find(':');
    const std::string name = package.substr(0, colon);
    const std::string arch = colon == std::string::npos ? "" : package.substr(colon + 1);
    std::ifstream status("/var/lib/dpkg/status");
    std::string line, stanza_package, stanza_arch, stanza_status, stanza_version;
    const auto matches = [&] {
        return stanza_package == name && (arch.empty() || stanza_arch == arch) &&
               stanza_status == "install ok installed" && !stanza_version.empty();
    };
    while (std::getline(status, line)) {
        if (line.empty()) {
            if (matches()) return stanza_version;
            stanza_package.clear(), stanza_arch.clear(), stanza_status.clear(), stanza_version.clear();
            continue;
        }
        const auto value = [&](const char* key) { return line.substr(std::char_traits<char>::length(key)); };
        if (line.rfind("Package: ", 0) == 0) stanza_package = value("Package: ");
        if (line.rfind("Architecture: ", 0) == 0) stanza_arch = value("Architecture: ");
        if (line.rfind("Status: ", 0) == 0) stanza_status = value("Status: ");
        if (line.rfind("Version: ", 0) == 0) stanza_version = value("Version: ");
    }
    if (matches()) return stanza_version;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> package_version_of_process(pid_t pid, const std::string& comm) try {
    if (pid <= 0) return std::nullopt;
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    std::error_code error;
    const std::string executable = std::filesystem::read_symlink(process / "exe", error).string();
    if (error || executable.empty() || executable[0] != '/') return std::nullopt;
    // Replaced on disk since it started: the package's version is no
    // longer the one running.
    if (executable.size() > 10 && executable.compare(executable.size() - 10, 10, " (deleted)") == 0)
        return std::nullopt;
    // The same process still, not another that took its number.
    std::ifstream name_file(process / "comm");
    std::string name;
    if (!std::getline(name_file, name) || name != comm) return std::nullopt;
    // Where /bin is /usr/bin, dpkg may list the program under either.
    std::vector<std::string> paths = {executable};
    if (executable.rfind("/usr/", 0) == 0) paths.push_back(executable.substr(4));
    const std::optional<std::string> package = owning_package(paths);
    return package ? installed_version(*package) : std::nullopt;
} catch (const std::exception&) {
    return std::nullopt;
}
