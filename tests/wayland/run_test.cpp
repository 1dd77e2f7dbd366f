// The real boxbench on headless sway, seen and driven from outside as a
// person would: look at the windows, type at the result box (wtype), copy it
// (wl-paste), click it (the tests' virtual pointer), close it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <thread>

#include "tests/support/compositor.h"
#include "tests/support/files.h"
#include "tests/support/placement.h"
#include "tests/support/socket_writes.h"
#include "tests/support/waits.h"
#include "tests/support/wayland_requests.h"

namespace {

using namespace std::chrono_literals;

// The box's button, from its layout: 88 x 26 at 11 from the right and
// bottom edges of the content.
struct Point {
    int x, y;
};
Point ok_button_centre(const Compositor::Window& box) {
    return Point{box.x + box.width - 11 - 88 / 2, box.y + box.height - 11 - 26 / 2};
}

// wtype with time for the seat's new keyboard to reach the client.
void type(Compositor& compositor, std::vector<std::string> keys) {
    keys.insert(keys.begin(), {"wtype", "-s", "300"});
    int code = -1;
    compositor.run(keys, &code);
    EXPECT_EQ(code, 0) << "wtype";
}

void click(Compositor& compositor, Point at, const Point* release_at = nullptr) {
    std::vector<std::string> argv = {built_binary("click"), std::to_string(at.x), std::to_string(at.y), "1280", "1024"};
    if (release_at) argv.insert(argv.end(), {std::to_string(release_at->x), std::to_string(release_at->y)});
    int code = -1;
    compositor.run(argv, &code);
    EXPECT_EQ(code, 0) << "click";
}

// Starts boxbench on a fresh sway and waits for its result box to have the
// keyboard focus.
class WaylandBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(compositor.ok()) << compositor.failure();
        run = std::make_unique<Process>(std::vector<std::string>{built_binary("boxbench")},
                                        compositor.client_environment());
        ASSERT_TRUE(compositor.wait_for_window("Benchgmark-Ergebnis", 120s, &box)) << run->errors();
        ASSERT_TRUE(compositor.wait_for_focus("Benchgmark-Ergebnis", 10s));
        // Where it is now that sway has framed and focused it.
        ASSERT_TRUE(compositor.wait_for_window("Benchgmark-Ergebnis", 5s, &box));
    }

    // The box has handled all that was typed and clicked at it so far and
    // is still up: the clipboard emptied, a Ctrl+C typed now puts the box's
    // text there again, and the compositor hands the box its input in order.
    void expect_still_up() {
        int code = -1;
        compositor.run({"wl-copy", "--clear"}, &code);
        ASSERT_EQ(code, 0) << "wl-copy --clear";
        type(compositor, {"-M", "ctrl", "c", "-m", "ctrl"});
        std::string pasted;
        const bool copied = poll_until(
            [&] {
                pasted = compositor.run({"wl-paste", "-n"}, &code, 5s);
                return pasted.find("avg-FPS") != std::string::npos;
            },
            20s);
        EXPECT_TRUE(copied) << "the box must still be up: the clipboard holds " << pasted;
        EXPECT_TRUE(run->running()) << "the box must still be up";
    }

    void expect_dismissed() {
        ASSERT_TRUE(run->wait(30s)) << "the box must be dismissed";
        EXPECT_EQ(run->signal(), 0);
        EXPECT_EQ(run->exit_code(), 0);
        EXPECT_EQ(run->errors(), "") << "a box that was seen leaves nothing on standard error";
    }

    Compositor compositor;
    std::unique_ptr<Process> run;
    Compositor::Window box;
};

TEST(WaylandRun, WindowIsCentredBorderlessAndTheBoxHasATitleBar) {
    Compositor compositor;
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    Process run({built_binary("boxbench")}, compositor.client_environment());
    Compositor::Window window, box;
    ASSERT_TRUE(compositor.wait_for_window("Vindarel", 20s, &window)) << run.errors();
    EXPECT_EQ(window.app_id, "boxbench");
    EXPECT_EQ(window.border, "csd") << "no decoration object: sway draws no border";
    EXPECT_TRUE(centred_run_window(window));

    ASSERT_TRUE(compositor.wait_for_window("Benchgmark-Ergebnis", 120s, &box)) << run.errors();
    // sway lists a new window before it has applied its decoration mode.
    for (int glance = 0; glance < 50 && box.border != "normal"; ++glance) {
        std::this_thread::sleep_for(100ms);
        compositor.wait_for_window("Benchgmark-Ergebnis", 5s, &box);
    }
    EXPECT_EQ(box.app_id, "boxbench");
    EXPECT_EQ(box.border, "normal") << "server-side decorations: sway's title bar shows the title";
    EXPECT_FALSE(compositor.wait_for_window("Vindarel", 0ms)) << "the window is closed before the box";
    ASSERT_TRUE(compositor.wait_for_focus("Benchgmark-Ergebnis", 10s));
    type(compositor, {"-k", "Return"});
    ASSERT_TRUE(run.wait(30s));
    EXPECT_EQ(run.exit_code(), 0);
}

struct Dismissal {
    const char* name;
    std::vector<std::string> keys;  // typed with wtype; none: another way
    bool click_ok = false;
    bool close = false;
};

void PrintTo(const Dismissal& d, std::ostream* os) { *os << d.name; }

class Dismissals : public WaylandBox, public ::testing::WithParamInterface<Dismissal> {};

TEST_P(Dismissals, EndTheRunWithExitZero) {
    const Dismissal& d = GetParam();
    if (!d.keys.empty()) type(compositor, d.keys);
    if (d.click_ok) click(compositor, ok_button_centre(box));
    if (d.close) {
        int code = -1;
        compositor.run({"swaymsg", "[title=\"Benchgmark-Ergebnis\"]", "kill"}, &code);
        EXPECT_EQ(code, 0);
    }
    expect_dismissed();
}

INSTANTIATE_TEST_SUITE_P(Sway, Dismissals,
                         ::testing::Values(Dismissal{"Enter", {"-k", "Return"}},
                                           Dismissal{"KeypadEnter", {"-k", "KP_Enter"}},
                                           Dismissal{"Space", {"-k", "space"}},
                                           Dismissal{"Escape", {"-k", "Escape"}},
                                           Dismissal{"ClickOnOk", {}, true},
                                           Dismissal{"CompositorsClose", {}, false, true}),
                         [](const ::testing::TestParamInfo<Dismissal>& info) { return info.param.name; });

TEST_F(WaylandBox, OtherKeysAndClicksDoNotDismissIt) {
    type(compositor, {"a", "-k", "Tab", "-k", "BackSpace", "-k", "Up", "-k", "F1"});
    type(compositor, {"-M", "ctrl", "c", "-m", "ctrl"});
    expect_still_up();
    // A press on OK released elsewhere, and a click beside the button.
    const Point ok = ok_button_centre(box);
    const Point away{box.x + 10, box.y + 10};
    click(compositor, ok, &away);
    click(compositor, away);
    expect_still_up();
    type(compositor, {"-k", "Return"});
    expect_dismissed();
}

struct CopyKeys {
    const char* name;
    std::vector<std::string> keys;
};

void PrintTo(const CopyKeys& c, std::ostream* os) { *os << c.name; }

class Copy : public WaylandBox, public ::testing::WithParamInterface<CopyKeys> {};

// The box's text as a Windows message box copies it.
TEST_P(Copy, PutsTheWindowsLayoutTextOnTheClipboard) {
    int code = -1;
    EXPECT_EQ(compositor.run({"wl-paste", "-n"}, &code), "");
    type(compositor, GetParam().keys);
    const std::string pasted = compositor.run({"wl-paste", "-n"}, &code);
    EXPECT_EQ(code, 0);
    const std::string rule = "---------------------------\n";
    const std::regex expected(rule + "Benchgmark-Ergebnis\n" + rule + "avg-FPS =  ([0-9]+\\.[0-9]|inf) FPS\n" + rule +
                              "OK\n" + rule);
    EXPECT_TRUE(std::regex_match(pasted, expected)) << pasted;
    expect_still_up();
    type(compositor, {"-k", "Return"});
    expect_dismissed();
    // sway keeps no selection of its own: the copy goes with the program.
    EXPECT_EQ(compositor.run({"wl-paste", "-n"}, &code), "");
}

// With a clipboard manager the copy outlives the program: clipman, fed by
// wl-paste --watch, serves its last item again once the selection's owner
// has gone.
TEST_F(WaylandBox, AClipboardManagerKeepsTheCopyAfterExit) {
    // A history clipman makes itself (it cannot read an empty file).
    const std::string history = temp_file("clipman");
    std::remove(history.c_str());
    Process manager({"wl-paste", "-t", "text", "--watch", "clipman", "store", "--histpath=" + history},
                    compositor.client_environment());
    int code = -1;
    std::string pasted;
    ASSERT_TRUE(poll_until(
        [&] {
            type(compositor, {"-M", "ctrl", "c", "-m", "ctrl"});
            pasted = compositor.run({"wl-paste", "-n"}, &code);
            return !pasted.empty();
        },
        20s))
        << "no copy came";
    ASSERT_TRUE(poll_until([&] { return read_file(history).find("avg-FPS") != std::string::npos; }, 10s))
        << "clipman stored nothing: " << manager.errors();
    type(compositor, {"-k", "Return"});
    expect_dismissed();
    // clipman serves the text without its last line break.
    const std::string kept = pasted.substr(0, pasted.size() - 1);
    ASSERT_EQ(pasted.back(), '\n');
    std::string after;
    EXPECT_TRUE(poll_until(
        [&] {
            after = compositor.run({"wl-paste", "-n"}, &code, 5s);
            return after == kept;
        },
        15s))
        << "after the exit the clipboard holds: " << after;
    EXPECT_TRUE(manager.running()) << manager.errors();
    std::remove(history.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sway, Copy,
                         ::testing::Values(CopyKeys{"CtrlC", {"-M", "ctrl", "c", "-m", "ctrl"}},
                                           CopyKeys{"CtrlInsert", {"-M", "ctrl", "-k", "Insert", "-m", "ctrl"}}),
                         [](const ::testing::TestParamInfo<CopyKeys>& info) { return info.param.name; });

}  // namespace

namespace {

// Runs boxbench on a sway output of `scale`; the window and box as sway
// placed them, in the output's own coordinates.
void window_and_box_at_scale(int scale, Compositor::Window& window, Compositor::Window& box) {
    CompositorOptions options;
    options.scale = scale;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    Process run({built_binary("boxbench")}, compositor.client_environment());
    ASSERT_TRUE(compositor.wait_for_window("Vindarel", 20s, &window)) << run.errors();
    ASSERT_TRUE(compositor.wait_for_focus("Benchgmark-Ergebnis", 120s)) << run.errors();
    ASSERT_TRUE(compositor.wait_for_window("Benchgmark-Ergebnis", 5s, &box));
    type(compositor, {"-k", "Return"});
    ASSERT_TRUE(run.wait(30s));
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.errors(), "") << "no protocol error: the box's buffer fits its scale";
}

}  // namespace

// On an output of scale 2 (1280 x 1024 pixels, 640 x 512 in its own
// coordinates) the window is clamped to the output, and the box, drawn at
// twice the pixels, keeps its size.
TEST(WaylandRun, OutputOfScaleTwo) {
    Compositor::Window window1, box1, window2, box2;
    window_and_box_at_scale(1, window1, box1);
    window_and_box_at_scale(2, window2, box2);
    EXPECT_EQ(window2.width, 640);
    EXPECT_EQ(window2.height, 512);
    EXPECT_EQ(window2.x, 0);
    EXPECT_EQ(window2.y, 0);
    EXPECT_EQ(box2.width, box1.width);
    EXPECT_EQ(box2.height, box1.height);
}

namespace {

// Where the timed span lies among a run's requests: from the opening tick
// reading's round trip (wl_display.sync; the clock is read once it is
// answered) to the closing one's. The frames are the window's last 50,001
// commits; the span ends early should the window go first.
struct Span {
    std::size_t opening = 0, closing = 0;  // indices into the requests
    std::string failure;
};

Span timed_span(const std::vector<WaylandRequest>& requests, std::uint32_t window) {
    Span span;
    std::vector<std::size_t> commits;
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (requests[i].object == window && requests[i].interface == "wl_surface" &&
            requests[i].opcode == wl_request::surface_commit)
            commits.push_back(i);
    if (commits.size() < 50001) {
        span.failure = "only " + std::to_string(commits.size()) + " commits of the window";
        return span;
    }
    const auto is_sync = [&](std::size_t i) {
        return requests[i].interface == "wl_display" && requests[i].opcode == wl_request::display_sync;
    };
    const std::size_t first_frame = commits[commits.size() - 50001];
    span.opening = first_frame;
    while (span.opening > 0 && !is_sync(span.opening)) --span.opening;
    if (!is_sync(span.opening)) span.failure = "no round trip before the frames";
    span.closing = commits.back();
    while (span.closing + 1 < requests.size() && !is_sync(span.closing) &&
           !(requests[span.closing].object == window && requests[span.closing].opcode == 0))  // wl_surface.destroy
        ++span.closing;
    return span;
}

}  // namespace

// A window nobody looks at (sway puts it on another workspace, where it
// gets no frame callbacks) is timed as one on screen: nothing between the
// two tick readings asks when the window was shown, which is the only way
// the compositor's repaints, and so what the screen shows, could enter the
// rate. Seen in the requests the program wrote (strace), not in a rate,
// which the machine's load moves more than any margin could allow for.
TEST(WaylandRun, AHiddenWindowIsTimedWithoutWaitingForTheScreen) {
    CompositorOptions options;
    options.sway_rules = "for_window [title=\"^Vindarel$\"] move container to workspace 2\n";
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    const std::string trace = temp_file("writes");
    Process run(traced_writes({built_binary("boxbench")}, trace), compositor.client_environment());
    ASSERT_TRUE(compositor.wait_for_focus("Benchgmark-Ergebnis", 180s)) << "no result box: " << run.errors();
    type(compositor, {"-k", "Return"});
    ASSERT_TRUE(run.wait(30s)) << "the box must be dismissed";
    EXPECT_EQ(run.exit_code(), 0);
    // The rule took: the window never reached the screen. The result is a
    // measurement all the same (a marked one says why on standard error).
    EXPECT_NE(run.errors().find("the window did not reach the screen in time"), std::string::npos) << run.errors();
    EXPECT_EQ(run.errors().find("not a measurement"), std::string::npos) << run.errors();

    std::string failure;
    const std::vector<WaylandRequest> requests = traced_wayland_requests(trace, failure);
    ASSERT_EQ(failure, "");
    const std::uint32_t window = most_committed_surface(requests);
    const Span span = timed_span(requests, window);
    ASSERT_EQ(span.failure, "");
    const auto asks_when_shown = [&](const WaylandRequest& r) {
        return (r.object == window && r.interface == "wl_surface" && r.opcode == wl_request::surface_frame) ||
               (r.interface == "wp_presentation" && r.opcode == wl_request::presentation_feedback &&
                r.first_argument == window);
    };
    // The opening of the window does wait to be shown: the record shows
    // such a request where the program makes one.
    long before = 0, inside = 0;
    for (std::size_t i = 0; i < span.opening; ++i) before += asks_when_shown(requests[i]);
    for (std::size_t i = span.opening; i <= span.closing; ++i) inside += asks_when_shown(requests[i]);
    EXPECT_GE(before, 1) << "no frame callback asked for when the window opened";
    EXPECT_EQ(inside, 0) << "requests between the tick readings that ask when the window was shown";
}
