// dispatch_event()'s codes against a real server, through the probe
// (dispatch_probe.cpp): a close request becomes the close event, a key the
// input event, and a window with nothing pending gives none.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "tests/support/storm.h"
#include "tests/support/waits.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

// The codes the probe wrote after its first `skip` characters of output.
std::string codes_after(const Process& probe, std::size_t skip) { return probe.output().substr(skip); }

TEST(Dispatch, CloseRequestKeyAndNothingEachHaveTheirCode) {
    ServerOptions options;
    options.window_manager = "";  // nothing but the test sends the window events
    XSession x(options);
    ASSERT_TRUE(x.ok());
    Process probe({built_binary("dispatch_probe")}, x.name());
    ASSERT_TRUE(probe.wait_for_output("open\n", 20s)) << probe.errors();
    const Window window = x.wait_for_window("Vindarel", 10s);
    ASSERT_NE(window, None);
    // Whatever came with opening is handled: the probe is down to nothing.
    const auto quiet = [&] {
        const std::string out = probe.output();
        return out.size() > 5 && out.compare(out.size() - 2, 2, "0\n") == 0;
    };
    ASSERT_TRUE(poll_until(quiet, 10s)) << probe.output();

    struct Case {
        const char* name;
        void (*send)(Display*, Window);
        const char* codes;  // what the probe writes for it
    };
    const Case cases[] = {
        // The client message itself, then the close event it was turned into.
        {"close request", [](Display* d, Window w) { send_close_request(d, w); }, "3\n1\n0\n"},
        {"key press",
         [](Display* d, Window w) {
             XEvent event{};
             event.xkey.type = KeyPress;
             event.xkey.window = w;
             event.xkey.root = DefaultRootWindow(d);
             event.xkey.same_screen = True;
             event.xkey.keycode = XKeysymToKeycode(d, XK_a);
             XSendEvent(d, w, True, KeyPressMask, &event);
             XFlush(d);
         },
         "2\n0\n"},
    };
    for (const Case& c : cases) {
        const std::size_t before = probe.output().size();
        c.send(x.display(), window);
        EXPECT_TRUE(poll_until([&] { return codes_after(probe, before) == c.codes; }, 10s))
            << c.name << ": " << codes_after(probe, before);
    }
    probe.kill_now();
}

}  // namespace
