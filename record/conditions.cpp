// The conditions in words (see conditions.h). Every record gets every
// label, in one order, so that records of different window systems line
// up: "-" says a condition does not apply to a record's window system,
// "unknown" that the record could not read it.
#include "conditions.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "record/text.h"

namespace {

const char* const not_applicable = "-";

std::string or_unknown(const std::optional<std::string>& text) { return text ? printable(*text) : "unknown"; }

std::string yes_no(const std::optional<bool>& value) { return !value ? "unknown" : *value ? "yes" : "no"; }

std::string whole(const std::optional<long long>& value) { return value ? std::to_string(*value) : "unknown"; }

std::string decimal(const std::optional<double>& value, int digits) {
    if (!value) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, *value);
    return text;
}

// "1280 x 1024 x 24" of a screen {width, height, depth}, or null.
std::string screen_size(const Field& screen) {
    if (screen.value.is_null()) return "unknown";
    std::string size = std::to_string(integer_of(member(screen, "width"))) + " x " +
                       std::to_string(integer_of(member(screen, "height")));
    const auto depth = integer_or_null(optional_member(screen, "depth"));
    return depth ? size + " x " + std::to_string(*depth) : size;
}

// A Wayland compositor's outputs: "1280 x 1024 at 60.000 Hz, scale 1; ...".
std::string outputs(const Field& all) {
    const Json& list = array_of(all);
    if (list.empty()) return "unknown";
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Field output{list[i], all.place + "/" + std::to_string(i)};
        const auto width = integer_or_null(member(output, "width"));
        const auto height = integer_or_null(member(output, "height"));
        const auto refresh = integer_or_null(member(output, "refresh_mhz"));
        const auto scale = integer_or_null(member(output, "scale"));
        if (i > 0) text += "; ";
        text += whole(width) + " x " + whole(height);
        if (refresh) text += " at " + decimal(*refresh / 1000.0, 3) + " Hz";
        text += ", scale " + whole(scale);
    }
    return text;
}

// "23.5 GiB" of a memory size in bytes.
std::string memory_size(const std::optional<long long>& bytes) {
    if (!bytes) return "unknown";
    return decimal(static_cast<double>(*bytes) / (1024.0 * 1024.0 * 1024.0), 1) + " GiB";
}

// "card0: i915, 0x8086:0x9a49; ..." of a record's GPUs.
std::string gpus(const Field& all) {
    if (all.value.is_null()) return "unknown";
    const Json& list = array_of(all);
    if (list.empty()) return "none";
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Field gpu{list[i], all.place + "/" + std::to_string(i)};
        const auto driver = text_or_null(member(gpu, "driver"));
        const auto vendor = text_or_null(member(gpu, "vendor_id"));
        const auto device = text_or_null(member(gpu, "device_id"));
        if (i > 0) text += "; ";
        text += printable(text_of(member(gpu, "card")), 20) + ": " + (driver ? printable(*driver, 30) : "no driver") +
                ", " + or_unknown(vendor) + ":" + or_unknown(device);
    }
    return text;
}

// A session's variable: its value, "not set", or "unknown" where the
// record is older than the session's fields.
std::string session_value(const Field& session, const char* key) {
    if (session.value.is_null()) return "unknown";
    const auto value = text_or_null(member(session, key));
    return value ? printable(*value) : "not set";
}

// "Firefox 121" or "Chrome 120" from a user agent, else "a browser".
std::string browser_name(const std::optional<std::string>& agent) {
    if (!agent) return "a browser";
    for (const char* name : {"Firefox", "Edg", "Chrome", "Safari"}) {
        const std::size_t at = agent->find(std::string(name) + "/");
        if (at == std::string::npos) continue;
        const std::size_t start = at + std::char_traits<char>::length(name) + 1;
        const std::size_t end = agent->find_first_not_of("0123456789", start);
        const std::string major = agent->substr(start, end - start);
        std::string words = std::string_view(name) == "Edg" ? "Edge" : name;
        if (!major.empty()) words += ' ' + printable(major, 10);
        return words;
    }
    return "a browser";
}

// What each window system tells, by the labels below.
struct WindowSystemWords {
    std::string ran_on, column, window_system, x_server, compositor_version, driver, window_manager, compositing,
        screen, dpi, windows, wine, host_display, composition, browser, pixel_ratio, visible;
};

// Wayland compositors by the names /proc gives their processes. An X
// server's socket that one of them made is an Xwayland's that it runs:
// records from before the Xwayland of Debian 12 was recognised say so only
// this way.
bool is_compositor_process(const std::string& name) {
    for (const char* compositor : {"sway", "mutter", "gnome-shell", "kwin_wayland", "kwin_wayland_wr", "weston",
                                   "labwc", "wayfire", "Hyprland", "cage", "river", "gamescope"})
        if (name == compositor) return true;
    return false;
}

// The X server's words for a person: Xwayland under its compositor, or
// the server by its process's name, with the version in either case.
struct XServerWords {
    bool xwayland;
    std::string server, compositor;  // "Xwayland 22.1.9", "sway 1.7"; "" where none is known
    std::string compositor_name;     // "sway"
};

XServerWords x_server_words(const Field& ws) {
    const auto process = text_or_null(member(ws, "server_process"));
    const auto said = boolean_or_null(member(ws, "xwayland"));
    auto compositor = text_or_null(optional_member(ws, "compositor"));
    if (!compositor && process && is_compositor_process(*process)) compositor = process;
    XServerWords w{(said && *said) || compositor.has_value(), "", "", ""};
    const std::string version = x_server_version(text_or_null(member(ws, "server_vendor")),
                                                 integer_or_null(member(ws, "server_release")));
    w.server = w.xwayland ? "Xwayland" : process ? printable(*process, 30) : "an X server";
    if (!version.empty()) w.server += " " + version;
    if (w.xwayland && compositor) {
        w.compositor = w.compositor_name = printable(*compositor, 30);
        if (const auto v = text_or_null(optional_member(ws, "compositor_version"))) w.compositor += " " + upstream_version(*v);
    }
    return w;
}

WindowSystemWords x11_words(const Field& ws) {
    WindowSystemWords w;
    const auto process = text_or_null(member(ws, "server_process"));
    const auto manager = text_or_null(member(ws, "window_manager"));
    const XServerWords x = x_server_words(ws);
    const auto driver = text_or_null(optional_member(ws, "driver"));
    if (x.xwayland) {
        // Under Xwayland the compositor manages the X windows as well.
        w.ran_on = x.server + (x.compositor.empty() ? "" : " under " + x.compositor);
        w.column = "Xwayland" + (x.compositor_name.empty() ? "" : " under " + x.compositor_name);
    } else {
        w.ran_on = x.server + (driver ? " (" + printable(*driver, 30) + ")" : "") + ", " +
                   (manager ? printable(*manager) : "no window manager");
        w.column = "X11 on " + (process ? printable(*process, 30) : std::string("an X server"));
    }
    w.window_system = x.xwayland ? "X11 on Xwayland" : w.column;
    const auto vendor = text_or_null(member(ws, "server_vendor"));
    const auto release = integer_or_null(member(ws, "server_release"));
    w.x_server = or_unknown(vendor) + ", release " + whole(release);
    if (x.xwayland) w.compositor_version = x.compositor.empty() ? "unknown" : x.compositor;
    // Records before the driver was read lack the field: not known. Null:
    // a server that loaded none (Xvfb, Xwayland).
    w.driver = driver ? printable(*driver) : ws.value.contains("driver") ? "none" : "unknown";
    w.window_manager = manager ? printable(*manager) : "none";
    w.compositing = yes_no(boolean_or_null(member(ws, "compositing_manager")));
    w.screen = screen_size(member(ws, "screen"));
    // Xvfb's mode has no timings, and records before the rate lack it.
    if (const auto refresh = integer_or_null(optional_member(ws, "refresh_mhz")); refresh && *refresh > 0)
        w.screen += " at " + decimal(*refresh / 1000.0, 3) + " Hz";
    const auto dpi = number_or_null(member(ws, "xft_dpi"));
    w.dpi = dpi ? "Xft.dpi " + decimal(dpi, 1) : "no Xft.dpi";
    return w;
}

WindowSystemWords wayland_words(const Field& ws) {
    WindowSystemWords w;
    const auto compositor = text_or_null(member(ws, "compositor"));
    w.window_system = "Wayland on " + (compositor ? printable(*compositor, 30) : std::string("an unnamed compositor"));
    w.column = w.window_system;
    const auto version = text_or_null(optional_member(ws, "compositor_version"));
    w.ran_on = w.window_system + (version ? " " + upstream_version(*version) : "");
    // Under Wayland the compositor manages the windows.
    w.window_manager = compositor ? printable(*compositor) + " (the compositor)" : "the compositor";
    w.screen = outputs(member(ws, "outputs"));
    w.compositor_version = or_unknown(version);
    text_or_null(optional_member(ws, "compositor_note"));
    return w;
}

WindowSystemWords win32_words(const Field& ws) {
    WindowSystemWords w;
    const auto version = text_or_null(member(ws, "windows_version"));
    const auto build = integer_or_null(member(ws, "windows_build"));
    const auto wine = text_or_null(member(ws, "wine_version"));
    const auto host = text_or_null(optional_member(ws, "host_display"));
    const auto x_server = text_or_null(optional_member(ws, "host_x_server"));
    if (host) w.host_display = printable(*host, 10) + (x_server ? " (" + printable(*x_server, 30) + ")" : "");
    const auto bits = integer_or_null(optional_member(ws, "program_bits"));
    const std::string program = bits && *bits == 64 ? "Win32 (64-bit)" : "Win32";
    w.ran_on = wine ? program + " on Wine " + printable(*wine, 30) + (host ? " on " + w.host_display : "")
                    : program + " on Windows " + or_unknown(version);
    w.column = wine ? "Win32 on Wine" : "Win32 on Windows";
    w.window_system = "Win32";
    w.windows = or_unknown(version) + ", build " + whole(build);
    w.wine = wine ? printable(*wine) : "none";
    w.screen = screen_size(member(ws, "screen"));
    const auto dpi = integer_or_null(member(ws, "dpi"));
    w.dpi = dpi ? std::to_string(*dpi) + " dpi" : "unknown";
    w.composition = yes_no(boolean_or_null(member(ws, "desktop_composition")));
    return w;
}

WindowSystemWords web_words(const Field& ws) {
    WindowSystemWords w;
    const auto agent = text_or_null(member(ws, "user_agent"));
    const auto name = text_or_null(optional_member(ws, "browser_name"));
    const auto version = text_or_null(optional_member(ws, "browser_version"));
    const std::string from_agent = browser_name(agent);  // "Chrome 120"
    w.column = "browser: " + (name ? printable(*name, 30) : from_agent.substr(0, from_agent.find(' ')));
    w.ran_on = name ? w.column + (version ? " " + printable(*version, 20) : "") : "browser: " + from_agent;
    // A tab behind another is throttled: another configuration.
    if (const auto visible = boolean_or_null(member(ws, "visible")); visible && !*visible) w.ran_on += ", page hidden";
    w.window_system = "browser";
    w.browser = or_unknown(agent);
    w.pixel_ratio = decimal(number_or_null(member(ws, "device_pixel_ratio")), 2);
    w.visible = yes_no(boolean_or_null(member(ws, "visible")));
    return w;
}

// "AuthenticAMD 25 1 1" of the processor's identity.
std::string cpu_identity(const Field& machine) {
    if (!machine.value.contains("cpu_vendor")) return "unknown";
    std::string text = or_unknown(text_or_null(optional_member(machine, "cpu_vendor")));
    for (const char* key : {"cpu_family", "cpu_model_number", "cpu_stepping"})
        text += " " + whole(integer_or_null(optional_member(machine, key)));
    return text;
}

std::string hypervisor(const Field& machine) {
    const auto present = boolean_or_null(optional_member(machine, "virtual_machine"));
    if (!present) return "unknown";
    if (!*present) return "none";
    const auto name = text_or_null(optional_member(machine, "hypervisor"));
    return name ? printable(*name, 30) : "a hypervisor";
}

std::string ceiling(const Field& machine) {
    const Field of = optional_member(machine, "ceiling");
    if (of.value.is_null()) return "unknown";
    const auto rate = number_or_null(member(of, "rate"));
    return rate ? decimal(rate, 1) + " FPS" : "none";
}

std::string or_not_applicable(const std::string& words) { return words.empty() ? not_applicable : words; }

}  // namespace

WindowSystemHas window_system_has(const Field& program) {
    // What the builds of the time had, for the records written before a
    // record said so: only the memory build shows nothing, and only X11
    // and Wayland put a window manager or compositor around the window.
    const std::string build = text_of(member(program, "build"));
    const bool shows = build != "memory";
    const WindowSystemHas before = {shows, shows, build == "x11" || build == "wayland"};
    const auto said = [&](const char* key, bool otherwise) {
        const auto value = boolean_or_null(optional_member(program, key));
        return value ? *value : otherwise;
    };
    return {said("has_box", before.box), said("has_screen", before.screen),
            said("has_window_manager", before.window_manager)};
}

Described describe_conditions(const Field& top) {
    const Field program = member(top, "program");
    const Field conditions = member(top, "conditions");
    const Field ws = member(conditions, "window_system");
    const Field machine = member(conditions, "machine");
    const std::string name = text_of(member(ws, "name"));
    const auto client = text_or_null(optional_member(program, "client"));
    WindowSystemWords w;
    if (name == "X11") {
        w = x11_words(ws);
    } else if (name == "Wayland") {
        w = wayland_words(ws);
    } else if (name == "Win32") {
        w = win32_words(ws);
    } else if (name == "browser") {
        w = web_words(ws);
    } else if (name == "memory") {
        w.window_system = w.column = "in memory";
        const auto renderer = text_or_null(optional_member(ws, "renderer"));
        const auto version = text_or_null(optional_member(ws, "renderer_version"));
        w.ran_on = "in memory (" + (renderer ? printable(*renderer, 20) : std::string("unknown")) +
                   (version ? " " + printable(*version, 20) : "") + ")";
    } else {
        // A window system this boxbench has no words of its own for (a
        // later backend's record): its name, and "-" for the conditions of
        // the others.
        w.window_system = printable(name, 30);
        w.ran_on = w.column = w.window_system;
    }
    // The X11 build drew through Xlib before it drew through XCB, at a
    // lower rate on the same server: such a record is of another program.
    const auto x11_client = text_or_null(optional_member(program, "x11_client"));
    if (name == "X11" && !x11_client && !client) w.ran_on += ", Xlib";
    // A bare client's runs the bench recorded beside boxbench's.
    if (client) {
        w.ran_on += " [floor: " + printable(*client, 30) + "]";
        w.column += " [floor]";
    }
    const auto cpus = integer_or_null(member(machine, "cpu_count"));
    const Field session = optional_member(conditions, "session");
    return {w.ran_on, w.column, {
        {"build", printable(text_of(member(program, "build")))},
        {"version", printable(text_of(member(program, "version")))},
        {"commit", printable(text_of(member(program, "commit")))},
        {"window system", w.window_system},
        {"X11 client", name != "X11" ? not_applicable : x11_client ? printable(*x11_client, 20) : "Xlib"},
        {"X server", or_not_applicable(w.x_server)},
        {"compositor version", or_not_applicable(w.compositor_version)},
        {"X driver", or_not_applicable(w.driver)},
        {"window manager", or_not_applicable(w.window_manager)},
        {"compositing manager", or_not_applicable(w.compositing)},
        {"screen", or_not_applicable(w.screen)},
        {"dpi", or_not_applicable(w.dpi)},
        {"Windows", or_not_applicable(w.windows)},
        {"Wine", or_not_applicable(w.wine)},
        {"Wine's display", or_not_applicable(w.host_display)},
        {"desktop composition", or_not_applicable(w.composition)},
        {"browser", or_not_applicable(w.browser)},
        {"device pixel ratio", or_not_applicable(w.pixel_ratio)},
        {"page visible", or_not_applicable(w.visible)},
        {"cpu", or_unknown(text_or_null(member(machine, "cpu_model")))},
        {"cpu vendor, family, model, stepping", cpu_identity(machine)},
        {"cpus", whole(cpus)},
        {"hypervisor", hypervisor(machine)},
        {"ceiling", ceiling(machine)},
        {"os", or_unknown(text_or_null(member(machine, "os")))},
        {"kernel", or_unknown(text_or_null(member(machine, "kernel")))},
        {"memory size", memory_size(integer_or_null(optional_member(machine, "memory_bytes")))},
        {"cpu governor", or_unknown(text_or_null(optional_member(machine, "cpu_governor")))},
        {"on battery", yes_no(boolean_or_null(optional_member(machine, "on_battery")))},
        {"gpus", gpus(optional_member(machine, "gpus"))},
        {"desktop", session_value(session, "desktop")},
        {"session type", session_value(session, "type")},
        {"measured (UTC)", printable(text_of(member(conditions, "time_utc")))},
    }};
}

std::vector<std::string> differing_conditions(const std::vector<std::vector<Condition>>& each) {
    std::vector<std::string> lines;
    if (each.empty()) return lines;
    for (std::size_t c = 0; c < each[0].size(); ++c) {
        bool differs = false;
        for (const std::vector<Condition>& conditions : each) differs = differs || conditions[c].value != each[0][c].value;
        if (!differs) continue;
        std::string line = each[0][c].label + ": ";
        for (std::size_t r = 0; r < each.size(); ++r) line += (r ? " / " : "") + each[r][c].value;
        lines.push_back(line);
    }
    return lines;
}

std::string x_server_version(const std::optional<std::string>& vendor, const std::optional<long long>& release) {
    if (!vendor || vendor->find("X.Org") == std::string::npos || !release || *release < 10000000) return "";
    const long long major = *release / 10000000, minor = *release / 100000 % 100, patch = *release / 1000 % 100,
                    snapshot = *release % 1000;
    std::string text = major == 1 && minor >= 21 ? std::to_string(minor) + "." + std::to_string(patch)
                                                 : std::to_string(major) + "." + std::to_string(minor) + "." +
                                                       std::to_string(patch);
    if (snapshot || (major == 1 && minor >= 21)) text += "." + std::to_string(snapshot);
    return text;
}

std::string upstream_version(const std::string& debian) {
    const std::size_t colon = debian.find(':');
    std::string text = colon != std::string::npos && colon < 3 ? debian.substr(colon + 1) : debian;
    if (const std::size_t dash = text.rfind('-'); dash != std::string::npos && dash > 0) text.resize(dash);
    return printable(text, 30);
}
