// The real boxbench on a private Xvfb with openbox, seen and driven from
// outside as a person would: look at the window, copy the result box with
// Ctrl+C, press Enter.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <regex>
#include <thread>

#include "tests/support/hold.h"
#include "tests/support/placement.h"
#include "tests/support/storm.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

// Fixed size, and placed by the program: min = max = the size, and a
// position window managers keep.
void expect_fixed_and_placed(Display* display, Window window, int width, int height) {
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize && hints.flags & PMaxSize && hints.flags & (USPosition | PPosition));
    EXPECT_EQ(hints.min_width, width);
    EXPECT_EQ(hints.max_width, width);
    EXPECT_EQ(hints.min_height, height);
    EXPECT_EQ(hints.max_height, height);
}

// Sends _NET_WM_PING as a window manager does; true when the window's
// client answers it on the root window with the same timestamp.
bool answers_ping(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    send_wm_protocol(display, window, "_NET_WM_PING", 4242, static_cast<long>(window));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        while (XCheckTypedWindowEvent(display, root, ClientMessage, &event))
            if (event.xclient.data.l[1] == 4242 && static_cast<Window>(event.xclient.data.l[2]) == window) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Run, WindowThenResultBoxThenExitZero) {
    XSession x;
    ASSERT_TRUE(x.ok());
    // Held in its frames while its window is looked at: they may last a
    // tenth of a second.
    Process run({built_binary("boxbench")}, held_at_write(on_display(x.name()), early_in_the_frames));

    const Window window = x.wait_for_window("Vindarel", 10s);
    ASSERT_NE(window, None);
    ASSERT_TRUE(wait_until_held(run.pid(), 60s)) << "the run never reached its frames";
    // Borderless and centred: the client area itself sits at the centred
    // position on the 1280 x 1024 screen, with no frame offset.
    EXPECT_TRUE(centred_run_window(x.geometry(window)));
    EXPECT_EQ(x.property_string(window, "WM_NAME"), "Vindarel");
    EXPECT_EQ(x.property_string(window, "_NET_WM_NAME"), "Vindarel");
    EXPECT_EQ(x.property_string(window, "WM_CLASS"), std::string("boxbench\0Boxbench\0", 18));
    EXPECT_EQ(x.property_string(window, "_NET_WM_PID"), std::to_string(run.pid()));
    // _MOTIF_WM_HINTS: flags = decorations, decorations = none.
    EXPECT_EQ(x.property_string(window, "_MOTIF_WM_HINTS"), "2,0,0,0,0");
    expect_fixed_and_placed(x.display(), window, 1000, 700);
    let_go(run.pid());

    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 120s);
    ASSERT_NE(box, None);
    ASSERT_TRUE(x.wait_for_focus(box, 3s)) << "the box takes the keyboard focus";
    EXPECT_TRUE(x.wait_for_window_gone("Vindarel", 5s)) << "the run window closes before the box shows";
    EXPECT_EQ(x.property_string(box, "_NET_WM_NAME"), "Benchgmark-Ergebnis");
    EXPECT_EQ(x.property_string(box, "WM_TRANSIENT_FOR"), "") << "no window of the run is left to own it";
    EXPECT_EQ(x.property_string(box, "_NET_WM_WINDOW_TYPE"),
              std::to_string(XInternAtom(x.display(), "_NET_WM_WINDOW_TYPE_DIALOG", False)));
    EXPECT_EQ(x.property_string(box, "_MOTIF_WM_HINTS"), "3,36,26,0,0")
        << "move and close only; border, title and menu";
    const XSession::Geometry box_size = x.geometry(box);
    expect_fixed_and_placed(x.display(), box, box_size.width, box_size.height);
    EXPECT_TRUE(answers_ping(x.display(), box));

    const std::regex layout(
        "---------------------------\nBenchgmark-Ergebnis\n---------------------------\n"
        "avg-FPS =  [0-9]+\\.[0-9] FPS\n---------------------------\nOK\n---------------------------\n");
    for (const char* copy_key : {"ctrl+c", "ctrl+Insert"}) {
        // Someone else takes the clipboard first (xclip, with empty text).
        x.run({"xclip", "-i", "-selection", "clipboard"});
        EXPECT_EQ(x.run({"xclip", "-o", "-selection", "clipboard"}), "");
        x.run({"xdotool", "key", copy_key});
        const std::string copied = x.run({"xclip", "-o", "-selection", "clipboard"});
        EXPECT_TRUE(std::regex_match(copied, layout)) << copy_key << ": " << copied;
    }
    EXPECT_TRUE(run.running()) << "copying does not dismiss the box";

    x.run({"xdotool", "key", "Return"});
    ASSERT_TRUE(run.wait(10s));
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.errors(), "");
    EXPECT_EQ(run.output(), "");
}

struct DismissCase {
    const char* name;
    // xdotool arguments; BOX stands for the box's id, OKX and OKY for the
    // screen position of the middle of its OK button (bottom right), TEXTX
    // and TEXTY for a point in its text area.
    std::vector<std::string> action;
    bool dismisses;
};

void PrintTo(const DismissCase& c, std::ostream* os) { *os << c.name; }

class Dismiss : public ::testing::TestWithParam<DismissCase> {};

TEST_P(Dismiss, OnlyTheWaysOfDismissingTheBoxEndTheRun) {
    XSession x;
    ASSERT_TRUE(x.ok());
    Process run({built_binary("boxbench")}, x.name());
    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 120s);
    ASSERT_NE(box, None);
    ASSERT_TRUE(x.wait_for_focus(box, 3s)) << "the box takes the keyboard focus";
    // A key released without its press seen by the box does nothing.
    x.run({"xdotool", "keyup", "Return"});
    EXPECT_FALSE(run.wait(300ms));

    const XSession::Geometry g = x.geometry(box);
    std::vector<std::string> argv{"xdotool"};
    for (const std::string& a : GetParam().action)
        argv.push_back(a == "BOX"     ? std::to_string(box)
                       : a == "OKX"   ? std::to_string(g.x + g.width - 55)
                       : a == "OKY"   ? std::to_string(g.y + g.height - 24)
                       : a == "TEXTX" ? std::to_string(g.x + 10)
                       : a == "TEXTY" ? std::to_string(g.y + 10)
                                      : a);
    x.run(argv);
    if (!GetParam().dismisses) {
        EXPECT_FALSE(run.wait(500ms));
        x.run({"xdotool", "key", "Return"});
    }
    ASSERT_TRUE(run.wait(10s));
    EXPECT_EQ(run.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Box, Dismiss,
    ::testing::Values(DismissCase{"Space", {"key", "space"}, true}, DismissCase{"Escape", {"key", "Escape"}, true},
                      DismissCase{"KeypadEnter", {"key", "KP_Enter"}, true},
                      DismissCase{"ClickOnOk", {"mousemove", "OKX", "OKY", "click", "1"}, true},
                      DismissCase{"WindowManagerClose", {"windowactivate", "--sync", "BOX", "key", "alt+F4"}, true},
                      DismissCase{"ClickBesideOk", {"mousemove", "TEXTX", "TEXTY", "click", "1"}, false},
                      DismissCase{"PressOnOkReleaseBeside",
                                  {"mousemove", "OKX", "OKY", "mousedown", "1", "mousemove", "TEXTX", "TEXTY",
                                   "mouseup", "1"},
                                  false},
                      DismissCase{"OtherKey", {"key", "a"}, false}),
    [](const ::testing::TestParamInfo<DismissCase>& info) { return info.param.name; });

}  // namespace
