// What a compositor says about its windows: sway's tree, asked for over its
// IPC (swaymsg) and read for the node of a title. The tree is JSON; the few
// fields the tests need are picked out by regular expressions rather than
// a JSON library the tests would have to install. A query sway does not
// answer fails the test: read as "no window", it would let a check that a
// window is gone pass with sway not answering at all.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "compositor.h"
#include "waits.h"

namespace {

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

}  // namespace

// sway's tree, or empty after adding a test failure when swaymsg failed.
std::string Compositor::tree() {
    int code = -1;
    const std::string tree = run({"swaymsg", "-r", "-t", "get_tree"}, &code);
    if (code != 0 || tree.find("\"nodes\"") == std::string::npos) {
        ADD_FAILURE() << "sway did not answer swaymsg -t get_tree (exit code " << code << "): " << tree;
        return "";
    }
    return tree;
}

// Each waits until `holds` is true of the tree or of the window titled
// `title` in it; false on timeout or when sway stops answering.
template <typename Holds>
bool Compositor::poll_tree(Holds holds, std::chrono::milliseconds timeout) {
    bool answered = true;
    const bool held = poll_until(
        [&] {
            const std::string t = tree();
            answered = !t.empty();
            return !answered || holds(t);
        },
        timeout);
    return held && answered;
}

bool Compositor::wait_for_window(const std::string& title, std::chrono::milliseconds timeout, Window* found) {
    Window w;
    const bool seen = poll_tree([&](const std::string& t) { return find_node(t, title, w) && w.width > 0; }, timeout);
    if (seen && found) *found = w;
    return seen;
}

bool Compositor::wait_for_window_gone(const std::string& title, std::chrono::milliseconds timeout) {
    Window w;
    return poll_tree([&](const std::string& t) { return !find_node(t, title, w); }, timeout);
}

bool Compositor::wait_for_focus(const std::string& title, std::chrono::milliseconds timeout) {
    Window w;
    return poll_tree([&](const std::string& t) { return find_node(t, title, w) && w.focused; }, timeout);
}
