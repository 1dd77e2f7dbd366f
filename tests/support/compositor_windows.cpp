// What a compositor says about its windows: sway's tree, asked for over its
// IPC (swaymsg) and read for the node of a title; kwin's windows, listed by
// a small script loaded over D-Bus that prints them into kwin's log. Both
// are JSON; the few fields the tests need are picked out by regular
// expressions rather than a JSON library the tests would have to install.
// A query the compositor does not answer fails the test: read as "no
// window", it would let a check that a window is gone pass with the
// compositor not answering at all.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "compositor.h"
#include "files.h"
#include "waits.h"

namespace {

using namespace std::chrono_literals;

// One node of sway's tree by its title: what precedes the name in the same
// object is the node's own (children come after it).
bool find_node(const std::string& tree, const std::string& title, Compositor::Window& w) {
    const std::regex name_re("\"name\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)\"");
    for (auto it = std::sregex_iterator(tree.begin(), tree.end(), name_re); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].str() != title) continue;
        const std::size_t at = static_cast<std::size_t>(it->position());
        const std::size_t start = tree.rfind("\"id\"", at);
        if (start == std::string::npos) return false;
        const std::string own = tree.substr(start, at - start);
        const std::regex rect_re(
            "\"(rect|window_rect)\"\\s*:\\s*\\{\\s*\"x\"\\s*:\\s*(-?\\d+)\\s*,\\s*\"y\"\\s*:\\s*(-?\\d+)\\s*,"
            "\\s*\"width\"\\s*:\\s*(\\d+)\\s*,\\s*\"height\"\\s*:\\s*(\\d+)");
        int rect[4] = {}, window_rect[4] = {};
        for (auto r = std::sregex_iterator(own.begin(), own.end(), rect_re); r != std::sregex_iterator(); ++r) {
            int* into = (*r)[1] == "rect" ? rect : window_rect;
            for (int i = 0; i < 4; ++i) into[i] = std::stoi((*r)[i + 2]);
        }
        std::smatch m;
        w.title = title;
        w.x = rect[0] + window_rect[0];
        w.y = rect[1] + window_rect[1];
        w.width = window_rect[2];
        w.height = window_rect[3];
        w.frame_x = rect[0];
        w.frame_y = rect[1];
        w.frame_width = rect[2];
        w.frame_height = rect[3];
        w.focused = std::regex_search(own, m, std::regex("\"focused\"\\s*:\\s*true"));
        if (std::regex_search(own, m, std::regex("\"border\"\\s*:\\s*\"([a-z]+)\""))) w.border = m[1];
        const std::string after = tree.substr(at, 4000);
        if (std::regex_search(after, m, std::regex("\"app_id\"\\s*:\\s*\"([^\"]*)\""))) w.app_id = m[1];
        return true;
    }
    return false;
}

// kwin's scripting prints each window as one line of the compositor's log
// (its standard error), tagged with the query's number.
const char* const kwin_windows_script = R"(
workspace.clientList().forEach(function (w) {
    var f = w.frameGeometry, b = w.bufferGeometry;
    report(JSON.stringify({name: w.caption, app_id: w.resourceClass, focused: w.active,
        frame: [f.x, f.y, f.width, f.height], buffer: [b.x, b.y, b.width, b.height]}));
});
)";

bool find_kwin_window(const std::string& lines, const std::string& title, Compositor::Window& w) {
    const std::regex line_re("\\{\"name\":\"((?:[^\"\\\\]|\\\\.)*)\",\"app_id\":\"([^\"]*)\","
                             "\"focused\":(true|false),\"frame\":\\[(-?\\d+),(-?\\d+),(\\d+),(\\d+)\\],"
                             "\"buffer\":\\[(-?\\d+),(-?\\d+),(\\d+),(\\d+)\\]\\}");
    for (auto it = std::sregex_iterator(lines.begin(), lines.end(), line_re); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1] != title) continue;
        w.title = title;
        w.app_id = m[2];
        w.focused = m[3] == "true";
        w.frame_x = std::stoi(m[4]);
        w.frame_y = std::stoi(m[5]);
        w.frame_width = std::stoi(m[6]);
        w.frame_height = std::stoi(m[7]);
        w.x = std::stoi(m[8]);
        w.y = std::stoi(m[9]);
        w.width = std::stoi(m[10]);
        w.height = std::stoi(m[11]);
        // noBorder is the user's setting; what kwin draws shows in the frame.
        const bool framed = w.frame_x != w.x || w.frame_y != w.y || w.frame_width != w.width ||
                            w.frame_height != w.height;
        w.border = framed ? "server" : "none";
        return true;
    }
    return false;
}

}  // namespace

// Runs `script` in kwin, loaded over D-Bus; what it printed with
// report(), one line each; nothing when it did not run.
std::optional<std::string> Compositor::kwin_script(const std::string& script) {
    const std::string tag = std::to_string(++queries_);
    const std::string path = dir_ + "/script-" + tag + ".js";
    write_file(path, "function report(line) { print(\"boxbench " + tag + " \" + line); }\n" + script +
                         "\nprint(\"boxbench-end " + tag + "\");\n");
    int code = -1;
    const std::string name = "boxbench-script-" + tag;
    const std::string loaded = run({"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                                    "org.kde.kwin.Scripting.loadScript", "string:" + path, "string:" + name},
                                   &code, 5s);
    if (code != 0 || loaded.find("int32") == std::string::npos) return std::nullopt;
    // start runs the scripts loaded and not yet running: this one.
    run({"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start"},
        &code, 5s);
    const std::string end = "boxbench-end " + tag;
    std::string log;
    const bool ran = poll_until([&] { return (log = read_file(log_)).find(end) != std::string::npos; }, 5s);
    run({"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
         "org.kde.kwin.Scripting.unloadScript", "string:" + name},
        &code, 5s);
    if (!ran) return std::nullopt;
    std::string lines;
    const std::string marker = "boxbench " + tag + " ";
    for (std::size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
        lines += log.substr(at + marker.size(), log.find('\n', at) - at - marker.size()) + "\n";
    return lines;
}

bool Compositor::keep_above(pid_t pid) {
    const std::optional<std::string> lines = kwin_script(
        "workspace.clientList().forEach(function (w) {\n"
        "    if (w.pid == " + std::to_string(pid) + ") { w.keepAbove = true; report(\"above \" + w.keepAbove); }\n"
        "});");
    return lines && lines->find("above true") != std::string::npos;
}

// The compositor's windows as it tells them now: sway's tree or kwin's
// list; nothing, after adding a test failure, when it did not answer.
std::optional<std::string> Compositor::windows() {
    if (options_.kind == CompositorKind::kwin) {
        std::optional<std::string> lines = kwin_script(kwin_windows_script);
        if (!lines) ADD_FAILURE() << "kwin did not run the script that lists its windows";
        return lines;
    }
    int code = -1;
    const std::string tree = run({"swaymsg", "-r", "-t", "get_tree"}, &code);
    if (code != 0 || tree.find("\"nodes\"") == std::string::npos) {
        ADD_FAILURE() << "sway did not answer swaymsg -t get_tree (exit code " << code << "): " << tree;
        return std::nullopt;
    }
    return tree;
}

bool Compositor::find_window(const std::string& windows, const std::string& title, Window& w) const {
    if (options_.kind == CompositorKind::kwin) return find_kwin_window(windows, title, w);
    return find_node(windows, title, w);
}

// Waits until `holds` is true of the windows the compositor tells; false on
// timeout or when the compositor stops answering.
template <typename Holds>
bool Compositor::poll_windows(Holds holds, std::chrono::milliseconds timeout) {
    bool answered = true;
    const bool held = poll_until(
        [&] {
            const std::optional<std::string> now = windows();
            answered = now.has_value();
            return !answered || holds(*now);
        },
        timeout);
    return held && answered;
}

bool Compositor::wait_for_window(const std::string& title, std::chrono::milliseconds timeout, Window* found) {
    Window w;
    const bool seen =
        poll_windows([&](const std::string& now) { return find_window(now, title, w) && w.width > 0; }, timeout);
    if (seen && found) *found = w;
    return seen;
}

bool Compositor::wait_for_window_gone(const std::string& title, std::chrono::milliseconds timeout) {
    Window w;
    return poll_windows([&](const std::string& now) { return !find_window(now, title, w); }, timeout);
}

bool Compositor::wait_for_focus(const std::string& title, std::chrono::milliseconds timeout) {
    Window w;
    return poll_windows([&](const std::string& now) { return find_window(now, title, w) && w.focused; }, timeout);
}
