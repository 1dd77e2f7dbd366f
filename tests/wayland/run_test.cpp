// The real boxbench on headless sway, seen and driven from outside as a
// person would: look at the windows, type at the result box (wtype), copy it
// (wl-paste), click it (the tests' virtual pointer), close it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <thread>

#include "tests/support/compositor.h"
#include "tests/support/cpu_time.h"
#include "tests/support/files.h"
#include "tests/support/waits.h"

namespace {

using namespace std::chrono_literals;

const std::regex result_line("(^|\n)avg-FPS =  ([0-9]+\\.[0-9]|inf) FPS\n");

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

    void expect_still_up() {
        std::this_thread::sleep_for(1s);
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
    EXPECT_EQ(window.width, 1000);
    EXPECT_EQ(window.height, 700);
    EXPECT_EQ(window.x, (1280 - 1000) / 2);
    EXPECT_EQ(window.y, (1024 - 700) / 2);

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

// The rate of one run on a fresh sway with `sway_rules`, read from the
// box's copy; its standard error in `errors`.
double rate_of_run(const std::string& sway_rules, std::string& errors) {
    CompositorOptions options;
    options.sway_rules = sway_rules;
    Compositor compositor(options);
    if (!compositor.ok()) ADD_FAILURE() << compositor.failure();
    Process run({built_binary("boxbench")}, compositor.client_environment());
    // Nothing asks sway anything while the frames are timed.
    EXPECT_TRUE(wait_for_window_buffer_gone(run.pid(), 120s)) << "the frames did not end: " << run.errors();
    if (!compositor.wait_for_focus("Benchgmark-Ergebnis", 120s)) {
        ADD_FAILURE() << "no result box: " << run.errors();
        return 0;
    }
    // On a busy machine the first keys may reach the box before its
    // keyboard does: a few tries.
    const std::regex rate_line("avg-FPS =  ([0-9]+\\.[0-9]) FPS\n");
    std::string pasted;
    std::smatch rate;
    for (int tries = 0; tries < 5 && !std::regex_search(pasted, rate, rate_line); ++tries) {
        type(compositor, {"-M", "ctrl", "c", "-m", "ctrl"});
        int code = -1;
        pasted = compositor.run({"wl-paste", "-n"}, &code);
    }
    type(compositor, {"-k", "Return"});
    EXPECT_TRUE(run.wait(30s)) << "the box must be dismissed";
    errors = run.errors();
    if (!std::regex_search(pasted, rate, rate_line)) {
        ADD_FAILURE() << "no rate in the copy: " << pasted;
        return 0;
    }
    return std::stod(rate[1]);
}

}  // namespace

// A window nobody looks at (sway puts it on another workspace, where it
// gets no frame callbacks) is timed as one on screen: the tick barrier
// does not wait for the compositor to show anything. The margin is wide:
// only a wait in the timed span crosses it (2 s of frame-callback wait
// gave a third of the rate). The machine's load comes and goes: shown and
// hidden runs take turns, and each side's best run counts.
TEST(WaylandRun, AHiddenWindowGivesTheRateOfAShownOne) {
    const std::string hide = "for_window [title=\"^Vindarel$\"] move container to workspace 2\n";
    double shown = 0, hidden = 0;
    for (int turn = 0; turn < 2; ++turn) {
        std::string shown_errors, hidden_errors;
        shown = std::max(shown, rate_of_run("", shown_errors));
        hidden = std::max(hidden, rate_of_run(hide, hidden_errors));
        EXPECT_EQ(shown_errors, "");
        // The rule took: the window never reached the screen.
        EXPECT_NE(hidden_errors.find("the window did not reach the screen in time"), std::string::npos)
            << hidden_errors;
        EXPECT_EQ(hidden_errors.find("drawing stopped"), std::string::npos) << hidden_errors;
    }
    EXPECT_GT(hidden, shown / 1.5) << "shown " << shown << " FPS, hidden " << hidden << " FPS";
    EXPECT_LT(hidden, shown * 1.5) << "shown " << shown << " FPS, hidden " << hidden << " FPS";
}
