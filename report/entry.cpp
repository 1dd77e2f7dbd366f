// A record's keys (see entry.h), read null-safe: records written before a
// field existed lack it, and "unknown" stands where a record does not say.
#include "entry.h"

#include <cstdio>

#include "record/conditions.h"
#include "record/fields.h"
#include "record/soundness.h"
#include "record/text.h"

// Turns one parsed JSON record into the words and keys that the report groups, filters and labels
// it by. reported_record takes compare's reading first, then fills the keys array slot by slot:
// build and version itself, the window system and its three companions through window_system_keys,
// CPU and OS through machine_keys. The column and configuration strings are put together from
// those finished keys, so the keys must be filled before them. The names in this array stand in
// the order of the Key enum, which indexes both.
const char* const key_names[key_count] = {"window system", "server or compositor", "its version", "window manager",
                                          "build", "version", "CPU", "OS"};

namespace {

// The two fillers differ: "unknown" is for a value the record lacks, "-" for a key that has no
// meaning on that window system. reported_record compares against both to leave them out of the
// configuration's words.
const std::string unknown = "unknown";
const std::string not_applicable = "-";

std::string or_unknown(const std::optional<std::string>& text, std::size_t longest = 100) {
    return text ? printable(*text, longest) : unknown;
}

// "Chromium" of "browser: Chromium", as compare names browsers.
std::string browser_of(const std::string& ran_on) {
    const std::string prefix = "browser: ";
    // rfind from position 0 can match only at the start, so this is a prefix test; text without
    // the prefix comes back unchanged.
    return ran_on.rfind(prefix, 0) == 0 ? ran_on.substr(prefix.size()) : ran_on;
}

// The server or compositor, its version and the window manager of each
// window system.
void window_system_keys(const Field& ws, const WindowSystemHas& has, ReportedRecord& r) {
    const std::string name = printable(text_of(member(ws, "name")), 30);
    r.keys[window_system] = name;
    std::string& server_name = r.keys[server];
    std::string& its_version = r.keys[server_version];
    std::string& manager = r.keys[window_manager];
    if (name == "X11") {
        // "X11 on Xvfb", "Xwayland under sway": compare's words for the server.
        const std::string& column = r.compared.column;
        server_name = column.rfind("X11 on ", 0) == 0 ? column.substr(7) : column;
        const auto release = integer_or_null(member(ws, "server_release"));
        const std::string version = x_server_version(text_or_null(member(ws, "server_vendor")), release);
        its_version = !version.empty() ? version : release ? "release " + std::to_string(*release) : unknown;
        const auto wm = text_or_null(member(ws, "window_manager"));
        manager = wm ? printable(*wm) : "none";
    } else if (name == "Wayland") {
        server_name = or_unknown(text_or_null(member(ws, "compositor")), 30);
        its_version = or_unknown(text_or_null(optional_member(ws, "compositor_version")), 40);
        manager = "the compositor";
    } else if (name == "Win32") {
        const auto wine = text_or_null(member(ws, "wine_version"));
        server_name = wine ? "Wine" : "Windows";
        its_version = wine ? printable(*wine, 30) : or_unknown(text_or_null(member(ws, "windows_version")), 30);
        manager = not_applicable;
    } else if (name == "browser") {
        server_name = browser_of(r.compared.column);  // "Chromium"
        const auto full = text_or_null(optional_member(ws, "browser_version"));
        const std::string words = browser_of(r.compared.ran_on);  // "Chrome 120" in records before the name
        its_version = full ? printable(*full, 30)
                      : words.size() > server_name.size() + 1 ? words.substr(server_name.size() + 1)
                                                              : unknown;
        manager = not_applicable;
    } else if (name == "memory") {
        server_name = or_unknown(text_or_null(optional_member(ws, "renderer")), 30);
        its_version = or_unknown(text_or_null(optional_member(ws, "renderer_version")), 30);
        manager = not_applicable;
    } else {
        // A window system with no words here: what it has, unknown.
        server_name = its_version = has.screen ? unknown : not_applicable;
        manager = has.window_manager ? unknown : not_applicable;
    }
}

// Whole gibibytes: what the kernel keeps for itself moves MemTotal by some
// megabytes from one kernel to the next on the same memory.
std::string gibibytes(long long bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f GiB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
    return text;
}

// A GPU's id as the record has it, a string ("0x8086") or a number.
std::string id_text(const Field& id) {
    if (id.value.is_string()) return printable(id.value.get<std::string>(), 12);
    const auto number = integer_or_null(id);
    if (!number) return "?";
    char text[32];
    // At least four hex digits, from the low 32 bits: 32902 gives "0x8086", and a negative number
    // such as -1 gives "0xffffffff" rather than sixteen digits.
    std::snprintf(text, sizeof text, "0x%04llx", static_cast<unsigned long long>(*number) & 0xffffffffull);
    return text;
}

// "i915 (0x8086:0x46a6)" for each GPU the record names, "; " between.
std::string gpus_text(const Field& machine) {
    const Field gpus = optional_member(machine, "gpus");
    if (gpus.value.is_null()) return "";
    const Json& all = array_of(gpus);
    std::string text;
    // The first four GPUs are named and later ones are dropped without a mark.
    for (std::size_t i = 0; i < all.size() && i < 4; ++i) {
        const Field gpu{all[i], gpus.place + "/" + std::to_string(i)};
        const auto driver = text_or_null(optional_member(gpu, "driver"));
        if (i) text += "; ";
        text += (driver ? printable(*driver, 30) : "a GPU") + " (" + id_text(optional_member(gpu, "vendor_id")) +
                ":" + id_text(optional_member(gpu, "device_id")) + ")";
    }
    return text;
}

// The machine in words from what stays while the hardware does: the
// processor (its name, identity and count), the memory, the hypervisor
// and the GPUs; never the kernel or the OS, which change on the same
// hardware from one update to the next. What a record lacks is "unknown".
void machine_keys(const Field& machine, ReportedRecord& r) {
    r.keys[cpu] = or_unknown(text_or_null(member(machine, "cpu_model")), 80);
    r.keys[os] = or_unknown(text_or_null(member(machine, "os")), 60);
    const auto cpus = integer_or_null(member(machine, "cpu_count"));
    r.machine = r.keys[cpu] + " x " + (cpus ? std::to_string(*cpus) : unknown);
    const auto vendor = text_or_null(optional_member(machine, "cpu_vendor"));
    const auto family = integer_or_null(optional_member(machine, "cpu_family"));
    const auto model = integer_or_null(optional_member(machine, "cpu_model_number"));
    const auto stepping = integer_or_null(optional_member(machine, "cpu_stepping"));
    if (vendor || family || model || stepping) {
        const auto number = [](const std::optional<long long>& n) { return n ? std::to_string(*n) : unknown; };
        r.machine += " (" + or_unknown(vendor, 20) + " family " + number(family) + " model " + number(model) +
                     " stepping " + number(stepping) + ")";
    } else {
        r.machine += " (family unknown)";
    }
    const auto memory = integer_or_null(optional_member(machine, "memory_bytes"));
    r.machine += ", " + (memory ? gibibytes(*memory) : "memory unknown");
    const auto virtual_machine = boolean_or_null(optional_member(machine, "virtual_machine"));
    const auto hypervisor = text_or_null(optional_member(machine, "hypervisor"));
    r.machine += !virtual_machine ? ", hypervisor unknown"
                 : !*virtual_machine ? ", no hypervisor"
                                     : ", " + (hypervisor ? printable(*hypervisor, 30) : std::string("a hypervisor"));
    if (const std::string gpus = gpus_text(machine); !gpus.empty()) r.machine += ", " + gpus;
    const Field ceiling = optional_member(machine, "ceiling");
    // The processor's rate where the record has it: the machine's speed
    // whatever else it was doing, which the ticks' rate is not.
    if (!ceiling.value.is_null()) {
        const Field processor = optional_member(ceiling, "processor_rate");
        r.ceiling = number_or_null(processor.value.is_null() ? member(ceiling, "rate") : processor);
    }
}

// An incomplete run gives "stopped at frame 120: " and its reason, or "stopped: unknown" when
// neither the frame nor the reason is recorded; it is never empty, since empty means complete.
std::string stop_words(const Field& run) {
    if (boolean_of(member(run, "complete"))) return "";
    const auto frame = integer_or_null(member(run, "stop_frame"));
    const auto reason = text_or_null(member(run, "reason"));
    return (frame ? "stopped at frame " + std::to_string(*frame) : std::string("stopped")) + ": " +
           or_unknown(reason, 200);
}

}  // namespace

ReportedRecord reported_record(const Json& json, const std::string& path) {
    ReportedRecord r;
    r.compared = compared_record(json, printable(path, 300));
    const Field top{json, "/"};
    const Field program = member(top, "program"), conditions = member(top, "conditions");
    for (const Json& run : array_of(member(top, "runs")))
        r.stops.push_back(stop_words({run, "/runs/" + std::to_string(r.stops.size())}));
    r.keys[build] = printable(text_of(member(program, "build")), 20);
    r.keys[version] = printable(text_of(member(program, "version")), 30);
    r.commit = printable(text_of(member(program, "commit")), 40);
    r.time_utc = printable(text_of(member(conditions, "time_utc")), 30);
    window_system_keys(member(conditions, "window_system"), window_system_has(program), r);
    machine_keys(member(conditions, "machine"), r);
    r.column = r.compared.column;
    r.floor = !optional_member(program, "client").value.is_null();
    r.configuration = r.compared.ran_on;
    r.warnings = soundness_warnings(json);
    return r;
}

bool all_complete(const ReportedRecord& record) {
    return record.compared.complete_runs == static_cast<int>(record.compared.runs.size());
}
