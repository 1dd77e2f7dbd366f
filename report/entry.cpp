// A record's keys (see entry.h), read null-safe: records written before a
// field existed lack it, and "unknown" stands where a record does not say.
#include "entry.h"

#include <cstdio>

#include "record/fields.h"
#include "record/soundness.h"
#include "record/text.h"

const char* const key_names[key_count] = {"window system", "server or compositor", "its version", "window manager",
                                          "build", "version", "CPU", "OS"};

namespace {

const std::string unknown = "unknown";
const std::string not_applicable = "-";

std::string or_unknown(const std::optional<std::string>& text, std::size_t longest = 100) {
    return text ? printable(*text, longest) : unknown;
}

// "Firefox" or "Chrome 120" from a user agent, as compare names browsers.
std::string browser_of(const std::string& ran_on) {
    const std::string prefix = "browser: ";
    return ran_on.rfind(prefix, 0) == 0 ? ran_on.substr(prefix.size()) : ran_on;
}

// The server or compositor, its version and the window manager of each
// window system.
void window_system_keys(const Field& ws, const WindowSystemHas& has, const std::string& ran_on, ReportedRecord& r) {
    const std::string name = printable(text_of(member(ws, "name")), 30);
    r.keys[window_system] = name;
    std::string& server_name = r.keys[server];
    std::string& its_version = r.keys[server_version];
    std::string& manager = r.keys[window_manager];
    if (name == "X11") {
        const auto process = text_or_null(member(ws, "server_process"));
        const auto xwayland = boolean_or_null(member(ws, "xwayland"));
        server_name = process ? printable(*process, 30) : xwayland && *xwayland ? "Xwayland" : "an X server";
        const auto release = integer_or_null(member(ws, "server_release"));
        its_version = release ? "release " + std::to_string(*release) : unknown;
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
        const std::string browser = browser_of(ran_on);
        const std::size_t space = browser.find(' ');
        server_name = browser.substr(0, space);
        its_version = space == std::string::npos ? unknown : browser.substr(space + 1);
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

std::string gibibytes(long long bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
    return text;
}

// A GPU's id as the record has it, a string ("0x8086") or a number.
std::string id_text(const Field& id) {
    if (id.value.is_string()) return printable(id.value.get<std::string>(), 12);
    const auto number = integer_or_null(id);
    if (!number) return "?";
    char text[32];
    std::snprintf(text, sizeof text, "0x%04llx", static_cast<unsigned long long>(*number) & 0xffffffffull);
    return text;
}

// "i915 (0x8086:0x46a6)" for each GPU the record names, "; " between.
std::string gpus_text(const Field& machine) {
    const Field gpus = optional_member(machine, "gpus");
    if (gpus.value.is_null()) return "";
    const Json& all = array_of(gpus);
    std::string text;
    for (std::size_t i = 0; i < all.size() && i < 4; ++i) {
        const Field gpu{all[i], gpus.place + "/" + std::to_string(i)};
        const auto driver = text_or_null(optional_member(gpu, "driver"));
        if (i) text += "; ";
        text += (driver ? printable(*driver, 30) : "a GPU") + " (" + id_text(optional_member(gpu, "vendor_id")) +
                ":" + id_text(optional_member(gpu, "device_id")) + ")";
    }
    return text;
}

void machine_keys(const Field& machine, ReportedRecord& r) {
    r.keys[cpu] = or_unknown(text_or_null(member(machine, "cpu_model")), 80);
    r.keys[os] = or_unknown(text_or_null(member(machine, "os")), 60);
    const auto cpus = integer_or_null(member(machine, "cpu_count"));
    const std::string kernel = or_unknown(text_or_null(member(machine, "kernel")), 60);
    r.machine = r.keys[cpu] + " x " + (cpus ? std::to_string(*cpus) : unknown) + ", " + r.keys[os] + ", " + kernel;
    if (const auto memory = integer_or_null(optional_member(machine, "memory_bytes")))
        r.machine += ", " + gibibytes(*memory);
    if (const std::string gpus = gpus_text(machine); !gpus.empty()) r.machine += ", " + gpus;
}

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
    const WindowSystemHas has = window_system_has(program);
    window_system_keys(member(conditions, "window_system"), has, r.compared.ran_on, r);
    machine_keys(member(conditions, "machine"), r);
    const std::string& ws = r.keys[window_system];
    // Where nothing is shown, the server (memory's renderer) is no place it ran on.
    r.column = !has.screen || r.keys[server] == not_applicable ? ws
               : ws == "browser"                                  ? "browser: " + r.keys[server]
                                                                  : ws + " on " + r.keys[server];
    r.configuration = r.column;
    if (r.keys[server_version] != not_applicable && r.keys[server_version] != unknown)
        r.configuration += " " + r.keys[server_version];
    if (r.keys[window_manager] != not_applicable && r.keys[window_manager] != "the compositor")
        r.configuration += ", " + r.keys[window_manager];
    r.configuration += " (" + r.keys[build] + " build)";
    r.warnings = soundness_warnings(json);
    return r;
}

bool all_complete(const ReportedRecord& record) {
    return record.compared.complete_runs == static_cast<int>(record.compared.runs.size());
}
