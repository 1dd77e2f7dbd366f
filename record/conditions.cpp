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
    std::string ran_on, window_system, x_server, compositor_version, window_manager, compositing, screen, dpi, windows,
        wine, composition, browser, pixel_ratio, visible;
};

WindowSystemWords x11_words(const Field& ws) {
    WindowSystemWords w;
    const auto process = text_or_null(member(ws, "server_process"));
    const auto xwayland = boolean_or_null(member(ws, "xwayland"));
    const auto manager = text_or_null(member(ws, "window_manager"));
    const std::string server = process ? printable(*process, 30) : xwayland && *xwayland ? "Xwayland" : "an X server";
    w.ran_on = "X11 on " + server + ", " + (manager ? printable(*manager, 30) : "no window manager");
    w.window_system = "X11 on " + server;
    const auto vendor = text_or_null(member(ws, "server_vendor"));
    const auto release = integer_or_null(member(ws, "server_release"));
    w.x_server = or_unknown(vendor) + ", release " + whole(release);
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
    w.ran_on = w.window_system;
    // Under Wayland the compositor manages the windows.
    w.window_manager = compositor ? printable(*compositor) + " (the compositor)" : "the compositor";
    w.screen = outputs(member(ws, "outputs"));
    w.compositor_version = or_unknown(text_or_null(optional_member(ws, "compositor_version")));
    text_or_null(optional_member(ws, "compositor_note"));
    return w;
}

WindowSystemWords win32_words(const Field& ws) {
    WindowSystemWords w;
    const auto version = text_or_null(member(ws, "windows_version"));
    const auto build = integer_or_null(member(ws, "windows_build"));
    const auto wine = text_or_null(member(ws, "wine_version"));
    w.ran_on = wine ? "Win32 on Wine " + printable(*wine, 30) : "Win32 on Windows " + or_unknown(version);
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
    w.ran_on = "browser: " + browser_name(agent);
    w.window_system = "browser";
    w.browser = or_unknown(agent);
    w.pixel_ratio = decimal(number_or_null(member(ws, "device_pixel_ratio")), 2);
    w.visible = yes_no(boolean_or_null(member(ws, "visible")));
    return w;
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
    WindowSystemWords w;
    if (name == "X11") {
        w = x11_words(ws);
    } else if (name == "Wayland") {
        w = wayland_words(ws);
    } else if (name == "Win32") {
        w = win32_words(ws);
    } else if (name == "browser") {
        w = web_words(ws);
    } else {
        // A window system this boxbench has no words of its own for (the
        // memory backend, or a later one's record): its name, and "-" for
        // the conditions of the others.
        w.window_system = printable(name, 30);
        w.ran_on = w.window_system;
    }
    const auto cpus = integer_or_null(member(machine, "cpu_count"));
    const Field session = optional_member(conditions, "session");
    return {w.ran_on, {
        {"build", printable(text_of(member(program, "build")))},
        {"version", printable(text_of(member(program, "version")))},
        {"commit", printable(text_of(member(program, "commit")))},
        {"window system", w.window_system},
        {"X server", or_not_applicable(w.x_server)},
        {"compositor version", or_not_applicable(w.compositor_version)},
        {"window manager", or_not_applicable(w.window_manager)},
        {"compositing manager", or_not_applicable(w.compositing)},
        {"screen", or_not_applicable(w.screen)},
        {"dpi", or_not_applicable(w.dpi)},
        {"Windows", or_not_applicable(w.windows)},
        {"Wine", or_not_applicable(w.wine)},
        {"desktop composition", or_not_applicable(w.composition)},
        {"browser", or_not_applicable(w.browser)},
        {"device pixel ratio", or_not_applicable(w.pixel_ratio)},
        {"page visible", or_not_applicable(w.visible)},
        {"cpu", or_unknown(text_or_null(member(machine, "cpu_model")))},
        {"cpus", whole(cpus)},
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
