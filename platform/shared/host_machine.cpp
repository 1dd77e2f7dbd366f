// The host's files (see host_machine.h). Only files are read, so that the
// same code serves Linux and Wine; the one exception, the hypervisor's
// name, is the processor's own answer (CPUID), on x86 alone.
#include "host_machine.h"

#include <nlohmann/json.hpp>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>

#include <cstring>
#endif

namespace {

// The lines of a file's text.
struct Lines {
    const std::string& text;
    std::size_t at = 0;
    bool next(std::string& line) {
        if (at >= text.size()) return false;
        const std::size_t end = text.find('\n', at);
        line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        return true;
    }
};

// The value of the first line of `text` that starts with `key` and a
// separator (`:` in /proc/cpuinfo, `=` in os-release), trimmed of blanks
// and quotes; null when there is none.
Conditions first_value(const std::optional<std::string>& text, const std::string& key, char separator) {
    if (!text) return nullptr;
    Lines lines{*text};
    std::string line;
    while (lines.next(line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const std::size_t at = line.find(separator, key.size());
        if (at == std::string::npos || line.find_first_not_of(" \t", key.size()) != at) continue;
        const std::size_t begin = line.find_first_not_of(" \t\"'", at + 1);
        const std::size_t end = line.find_last_not_of(" \t\"'\r");
        if (begin == std::string::npos || end < begin) return nullptr;
        return line.substr(begin, end - begin + 1);
    }
    return nullptr;
}

// The first line of a small file's text (sysfs), trimmed; null where it
// is missing or empty.
Conditions first_line(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    const std::string line = text->substr(0, text->find('\n'));
    const std::size_t end = line.find_last_not_of(" \t\r");
    return end == std::string::npos ? Conditions(nullptr) : Conditions(line.substr(0, end + 1));
}

// A whole number: decimal on x86 ("cpu family : 25"), hex on ARM ("CPU
// part : 0xd0c"); `used` is how many characters it took.
std::optional<long long> number_of(const std::string& text, std::size_t& used) {
    const bool hex = text.compare(0, 2, "0x") == 0;
    std::size_t at = hex ? 2 : 0;
    long long value = 0;
    const std::size_t first = at;
    for (; at < text.size() && at - first < 15; ++at) {
        const char c = text[at];
        const int digit = c >= '0' && c <= '9'                 ? c - '0'
                          : hex && c >= 'a' && c <= 'f'          ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F'          ? c - 'A' + 10
                                                                 : -1;
        if (digit < 0) break;
        value = value * (hex ? 16 : 10) + digit;
    }
    used = at;
    return at > first ? std::optional<long long>(value) : std::nullopt;
}

Conditions whole_number(const Conditions& text) {
    if (!text.is_string()) return nullptr;
    const std::string digits = text.get<std::string>();
    std::size_t used = 0;
    const auto value = number_of(digits, used);
    return value && used == digits.size() ? Conditions(*value) : Conditions(nullptr);
}

// MemTotal of /proc/meminfo, which counts in kibibytes ("kB").
Conditions memory_bytes(const std::optional<std::string>& meminfo) {
    const Conditions total = first_value(meminfo, "MemTotal", ':');
    if (!total.is_string()) return nullptr;
    const std::string text = total.get<std::string>();
    std::size_t digits = 0;
    const auto kib = number_of(text, digits);
    if (!kib || *kib <= 0 || text.substr(digits).find("kB") == std::string::npos) return nullptr;
    return *kib * 1024;
}

// The hypervisor's own name for itself, CPUID leaf 0x40000000 (as
// systemd-detect-virt reads it), in the words its makers use; null off x86
// or where the processor gives none.
Conditions hypervisor_by_cpuid() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & (1u << 31))) return nullptr;
    __cpuid(0x40000000, eax, ebx, ecx, edx);
    char signature[13] = {};
    std::memcpy(signature, &ebx, 4);
    std::memcpy(signature + 4, &ecx, 4);
    std::memcpy(signature + 8, &edx, 4);
    static const std::pair<const char*, const char*> known[] = {
        {"KVMKVMKVM", "KVM"},         {"Microsoft Hv", "Hyper-V"},   {"VMwareVMware", "VMware"},
        {"XenVMMXenVMM", "Xen"},      {"TCGTCGTCGTCG", "QEMU (TCG)"}, {"VBoxVBoxVBox", "VirtualBox"},
        {" lrpepyh  vr", "Parallels"}, {"ACRNACRNACRN", "ACRN"},       {"bhyve bhyve ", "bhyve"},
        {"QNXQVMBSQG", "QNX"},        {"Linux KVM Hv", "KVM"}};
    for (const auto& [text, name] : known)
        if (std::strcmp(signature, text) == 0) return name;
    return nullptr;
#else
    return nullptr;
#endif
}

}  // namespace

bool read_host_machine(Conditions& machine, const std::string& root, ReadTextFile* read) {
    const std::optional<std::string> cpuinfo = read(root + "/proc/cpuinfo");
    // x86 says "model name"; many ARM kernels say only "Hardware" or "Model".
    Conditions cpu = first_value(cpuinfo, "model name", ':');
    if (cpu.is_null()) cpu = first_value(cpuinfo, "Model", ':');
    if (cpu.is_null()) cpu = first_value(cpuinfo, "Hardware", ':');
    machine["cpu_model"] = cpu;
    const bool arm = first_value(cpuinfo, "CPU implementer", ':').is_string();
    machine["cpu_vendor"] = arm ? first_value(cpuinfo, "CPU implementer", ':') : first_value(cpuinfo, "vendor_id", ':');
    machine["cpu_family"] = whole_number(first_value(cpuinfo, arm ? "CPU architecture" : "cpu family", ':'));
    machine["cpu_model_number"] = whole_number(first_value(cpuinfo, arm ? "CPU part" : "model", ':'));
    machine["cpu_stepping"] = whole_number(first_value(cpuinfo, arm ? "CPU revision" : "stepping", ':'));
    // x86 kernels set the "hypervisor" flag inside a virtual machine; other
    // kernels have no such flag, and then it is not known.
    const Conditions flags = first_value(cpuinfo, "flags", ':');
    Conditions name = hypervisor_by_cpuid();
    if (name.is_null()) name = first_line(read(root + "/sys/hypervisor/type"));
    if (flags.is_string()) {
        std::string words = flags.get<std::string>();
        words.insert(words.begin(), ' ');
        words.push_back(' ');
        machine["virtual_machine"] = words.find(" hypervisor ") != std::string::npos;
    } else {
        machine["virtual_machine"] = name.is_string() ? Conditions(true) : Conditions(nullptr);
    }
    machine["hypervisor"] = name;
    Conditions os = first_value(read(root + "/etc/os-release"), "PRETTY_NAME", '=');
    if (os.is_null()) os = first_value(read(root + "/usr/lib/os-release"), "PRETTY_NAME", '=');
    machine["os"] = os;
    machine["memory_bytes"] = memory_bytes(read(root + "/proc/meminfo"));
    return cpuinfo.has_value();
}
