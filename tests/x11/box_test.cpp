// The result box as a desktop user meets it, on a private Xvfb with
// openbox: the copy outliving the program through a clipboard manager, a
// selection owner other clients can rely on, the button and the keymap,
// screen density, a server without fonts, a title that fits in the title
// bars of openbox and of kwin (from the desktops group of
// scripts/install-deps.sh), and the one box after several runs.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/waits.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::regex copied_box(
    "---------------------------\nBenchgmark-Ergebnis\n---------------------------\n"
    "avg-FPS =  [0-9]+\\.[0-9] FPS\n---------------------------\nOK\n---------------------------\n");

// Starts boxbench and waits until its result box is up and focused.
Window box_of(XSession& x, Process& run) {
    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 120s);
    if (box == None) ADD_FAILURE() << "no result box: " << run.errors();
    if (box != None && !x.wait_for_focus(box, 3s)) ADD_FAILURE() << "the box never took the focus";
    return box;
}

std::string copy_and_read(XSession& x) {
    x.run({"xdotool", "key", "ctrl+c"});
    return x.run({"xclip", "-o", "-selection", "clipboard"});
}

// --- The copy outlives the program ------------------------------------------

// keeps and silent: the test's own manager; xfsettingsd: Xfce's settings
// daemon, the clipboard manager of an Xfce desktop.
enum class Manager { keeps, silent, none, xfsettingsd };

// Starts Xfce's settings daemon on its own D-Bus session, with a home of
// its own; null when it never took the CLIPBOARD_MANAGER selection.
std::unique_ptr<Process> start_xfsettingsd(XSession& x, const std::string& home) {
    auto daemon = std::make_unique<Process>(
        std::vector<std::string>{"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                 "XDG_CACHE_HOME=" + home + "/cache", "XDG_DATA_HOME=" + home + "/data",
                                 "NO_AT_BRIDGE=1", "dbus-run-session", "--", "xfsettingsd", "--no-daemon",
                                 "--disable-wm-check"},
        x.name());
    const Atom manager = XInternAtom(x.display(), "CLIPBOARD_MANAGER", False);
    for (auto deadline = Clock::now() + 30s; Clock::now() < deadline; std::this_thread::sleep_for(50ms))
        if (XGetSelectionOwner(x.display(), manager) != None) return daemon;
    ADD_FAILURE() << "xfsettingsd never took CLIPBOARD_MANAGER: " << daemon->errors();
    return nullptr;
}

struct HandOverCase {
    const char* name;
    Manager manager;
    bool clipboard_taken_by_another_client;
    bool manager_asked;
    bool copy_kept;
    const char* stderr_mentions;  // nullptr: standard error stays empty
};

void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

class HandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(HandOver, CopyGoesToTheClipboardManagerOnExit) {
    const HandOverCase& c = GetParam();
    XSession x;
    ASSERT_TRUE(x.ok());
    std::unique_ptr<Process> manager;
    char home[] = "/tmp/boxbench-xfce-XXXXXX";
    if (c.manager == Manager::xfsettingsd) {
        ASSERT_NE(mkdtemp(home), nullptr);
        manager = start_xfsettingsd(x, home);
        ASSERT_TRUE(manager);
    } else if (c.manager != Manager::none) {
        std::vector<std::string> argv{built_binary("clipboard_manager")};
        if (c.manager == Manager::silent) argv.push_back("silent");
        manager = std::make_unique<Process>(argv, x.name());
        ASSERT_TRUE(manager->wait_for_output("managing", 10s));
    }
    Process run({built_binary("boxbench")}, x.name());
    const Window box = box_of(x, run);
    ASSERT_NE(box, None);
    ASSERT_TRUE(std::regex_match(copy_and_read(x), copied_box));
    if (c.clipboard_taken_by_another_client) x.run({"xclip", "-i", "-selection", "clipboard"});

    x.run({"xdotool", "key", "Return"});
    const auto dismissed = Clock::now();
    ASSERT_TRUE(run.wait(30s));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - dismissed);
    EXPECT_EQ(run.exit_code(), 0);

    if (manager && c.manager != Manager::xfsettingsd) {
        EXPECT_EQ(manager->output().find("asked to save") != std::string::npos, c.manager_asked) << manager->output();
    }
    const std::string after = x.run({"xclip", "-o", "-selection", "clipboard"});
    if (c.copy_kept) {
        EXPECT_TRUE(std::regex_match(after, copied_box)) << after;
        EXPECT_TRUE(std::regex_match(x.run({"xclip", "-o", "-selection", "clipboard", "-t", "STRING"}), copied_box));
    } else {
        EXPECT_EQ(after.find("Benchgmark"), std::string::npos) << after;
    }
    if (c.stderr_mentions) {
        EXPECT_NE(run.errors().find(c.stderr_mentions), std::string::npos) << run.errors();
    } else {
        EXPECT_EQ(run.errors(), "");
    }
    // A manager that never answers holds the exit for the whole bound of a
    // second, and not longer than that by much; without one, the exit does
    // not wait for it. Noise only lengthens what is measured, so the upper
    // limit can stand at the bound itself.
    if (c.manager == Manager::silent) {
        EXPECT_GE(took.count(), 900);
    }
    if (c.manager == Manager::none) {
        EXPECT_LT(took.count(), 1000);
    }
    if (c.manager == Manager::xfsettingsd) {
        manager.reset();
        std::system(("rm -rf " + std::string(home)).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Box, HandOver,
    ::testing::Values(HandOverCase{"ManagerKeepsTheCopy", Manager::keeps, false, true, true, nullptr},
                      HandOverCase{"XfceSettingsDaemonKeepsTheCopy", Manager::xfsettingsd, false, true, true, nullptr},
                      HandOverCase{"ClipboardTakenByAnotherClient", Manager::keeps, true, false, false, nullptr},
                      HandOverCase{"ManagerNeverAnswers", Manager::silent, false, true, false,
                                   "the clipboard manager did not answer"},
                      HandOverCase{"NoManager", Manager::none, false, false, false, nullptr}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return info.param.name; });

// --- The selection owner ----------------------------------------------------

struct Reply {
    bool answered = false;  // a SelectionNotify came back in time
    Atom property = None;   // None: refused
};

// Asks the CLIPBOARD's owner for `target` at `time` into `property` of
// `window`, as any client pasting does.
Reply convert(Display* display, Window window, Atom target, Time time, Atom property) {
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    XConvertSelection(display, clipboard, target, property, window, time);
    XFlush(display);
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
        XEvent event;
        if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event))
            return Reply{true, event.xselection.property};
        std::this_thread::sleep_for(10ms);
    }
    return Reply{};
}

std::vector<unsigned long> longs(Display* display, Window window, Atom property, Atom* type = nullptr) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &actual, &format, &count,
                           &after, &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    if (type) *type = actual;
    return values;
}

std::string text(Display* display, Window window, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(display, window, property, 0, 65536, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        value.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return value;
}

// --- Several runs, one box ----------------------------------------------------

// The box comes once, after the last run, with the median's line first (as
// a single run's box, for a harness that reads the first line) and the
// spread under it; dismissed, the program exits 0 with its record left.
TEST(Box, SeveralRunsShowTheirMedianAndSpreadOnce) {
    XSession x;
    ASSERT_TRUE(x.ok());
    const std::string record_path = temp_file("box-record");
    Process run({built_binary("boxbench"), "--runs", "2", "--json", record_path}, x.name());
    const Window box = box_of(x, run);
    ASSERT_NE(box, None);
    // The record is written before the box comes up.
    ASSERT_EQ(record_problems(record_path), "");
    const nlohmann::json record = read_record(record_path);
    ASSERT_EQ(record["runs"].size(), 2u);
    char median[64];
    std::snprintf(median, sizeof median, "%.1f", static_cast<double>(record["summary"]["median"].get<float>()));
    const std::regex two_runs(std::string("---------------------------\nBenchgmark-Ergebnis\n---------------------------\n"
                                          "avg-FPS =  ") +
                              median +
                              " FPS\n2 runs, lowest [0-9.]+, highest [0-9.]+ FPS; 95 % interval of the median: none, it "
                              "takes 6 complete runs or more\n---------------------------\nOK\n");
    const std::string copied = copy_and_read(x);
    EXPECT_TRUE(std::regex_search(copied, two_runs)) << copied;
    x.run({"xdotool", "key", "Return"});
    ASSERT_TRUE(run.wait(10s));
    EXPECT_EQ(run.exit_code(), 0) << run.errors();
    EXPECT_EQ(x.wait_for_window("Benchgmark-Ergebnis", 0ms), static_cast<Window>(None)) << "a second box";
}

TEST(Box, SelectionOwnerAnswersAsTheIcccmAsks) {
    XSession x;
    ASSERT_TRUE(x.ok());
    Process run({built_binary("boxbench")}, x.name());
    const Window box = box_of(x, run);
    ASSERT_NE(box, None);
    ASSERT_TRUE(std::regex_match(copy_and_read(x), copied_box));

    Display* d = x.display();
    auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
    const Window paster = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom into = atom("PASTED");

    Reply r = convert(d, paster, atom("TARGETS"), CurrentTime, into);
    ASSERT_TRUE(r.answered);
    std::vector<unsigned long> offered = longs(d, paster, into);
    for (const char* target : {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT"})
        EXPECT_NE(std::find(offered.begin(), offered.end(), atom(target)), offered.end()) << target;

    r = convert(d, paster, atom("TIMESTAMP"), CurrentTime, into);
    ASSERT_EQ(r.property, into);
    Atom type = None;
    const std::vector<unsigned long> stamp = longs(d, paster, into, &type);
    ASSERT_EQ(stamp.size(), 1u);
    EXPECT_EQ(type, XA_INTEGER);
    const Time owned_since = stamp[0];
    ASSERT_GT(owned_since, 1u) << "a real server time, not CurrentTime";

    struct TimeCase {
        const char* name;
        Time time;
        bool answered;
    };
    const TimeCase times[] = {{"before the ownership", owned_since - 1, false},
                              {"at the ownership", owned_since, true},
                              {"after it", owned_since + 1000, true},
                              {"CurrentTime", CurrentTime, true}};
    for (const TimeCase& t : times) {
        SCOPED_TRACE(t.name);
        XDeleteProperty(d, paster, into);
        r = convert(d, paster, atom("UTF8_STRING"), t.time, into);
        ASSERT_TRUE(r.answered);
        EXPECT_EQ(r.property, t.answered ? into : None);
        EXPECT_EQ(std::regex_match(text(d, paster, into), copied_box), t.answered);
    }

    // MULTIPLE: each pair answered on its own, the one that cannot be
    // marked None in the list.
    const Atom pairs_property = atom("PAIRS");
    unsigned long pairs[] = {atom("UTF8_STRING"), atom("P1"), atom("NO_SUCH_TARGET"), atom("P2"), XA_STRING,
                             atom("P3")};
    XChangeProperty(d, paster, pairs_property, atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs), 6);
    r = convert(d, paster, atom("MULTIPLE"), CurrentTime, pairs_property);
    ASSERT_EQ(r.property, pairs_property);
    const std::vector<unsigned long> after = longs(d, paster, pairs_property);
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[1], atom("P1"));
    EXPECT_EQ(after[3], static_cast<unsigned long>(None));
    EXPECT_EQ(after[5], atom("P3"));
    EXPECT_TRUE(std::regex_match(text(d, paster, atom("P1")), copied_box));
    EXPECT_TRUE(std::regex_match(text(d, paster, atom("P3")), copied_box));

    // Another client takes the CLIPBOARD: the box gives it up, and asked
    // directly as its old owner it refuses.
    const Atom clipboard = atom("CLIPBOARD");
    XSetSelectionOwner(d, clipboard, paster, CurrentTime);
    // Once the server names the new owner it has sent the box its
    // SelectionClear, and the box reads its events in order: the clear is
    // handled before the request sent below.
    ASSERT_EQ(XGetSelectionOwner(d, clipboard), paster);
    XEvent request{};
    request.xselectionrequest.type = SelectionRequest;
    request.xselectionrequest.owner = box;
    request.xselectionrequest.requestor = paster;
    request.xselectionrequest.selection = clipboard;
    request.xselectionrequest.target = atom("UTF8_STRING");
    request.xselectionrequest.property = into;
    request.xselectionrequest.time = CurrentTime;
    XDeleteProperty(d, paster, into);
    XSendEvent(d, box, False, NoEventMask, &request);
    XFlush(d);
    XEvent reply{};
    bool replied = false;
    for (auto deadline = Clock::now() + 10s; !replied && Clock::now() < deadline; std::this_thread::sleep_for(10ms))
        replied = XCheckTypedWindowEvent(d, paster, SelectionNotify, &reply);
    ASSERT_TRUE(replied);
    EXPECT_EQ(reply.xselection.property, static_cast<Atom>(None));
    EXPECT_EQ(text(d, paster, into), "");

    // Ctrl+C takes it back.
    EXPECT_TRUE(std::regex_match(copy_and_read(x), copied_box));
    x.run({"xdotool", "key", "Return"});
    ASSERT_TRUE(run.wait(10s));
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.errors(), "");
}

// --- Keymap and button ------------------------------------------------------

void send_key(Display* display, Window window, int type, unsigned keycode) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = keycode;
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(display);
}

// A keyboard remapped while the box is up (a layout switch) is followed.
// Xlib with the XKEYBOARD extension reloads its keymap by itself; without
// it, only the program's own refresh on MappingNotify renews Xlib's copy.
// Xvfb cannot be started without the extension, so the program's Xlib is
// told not to use it (XKB_DISABLE), as on a server that lacks it.
TEST(Box, KeyboardRemapIsFollowed) {
    XSession x;
    ASSERT_TRUE(x.ok());
    Environment without_xkb = on_display(x.name());
    without_xkb.emplace_back("XKB_DISABLE", "1");
    Process run({built_binary("boxbench")}, without_xkb);
    const Window box = box_of(x, run);
    ASSERT_NE(box, None);
    Display* d = x.display();
    const unsigned a_key = XKeysymToKeycode(d, XK_a);
    ASSERT_NE(a_key, 0u);
    // The box has looked up its keys already: the "a" key does nothing.
    send_key(d, box, KeyPress, a_key);
    send_key(d, box, KeyRelease, a_key);
    EXPECT_FALSE(run.wait(500ms));
    // Now the same key is remapped to Return, as a keyboard layout switch
    // would; its next press dismisses the box.
    int code = -1;
    x.run({"xmodmap", "-e", "keycode " + std::to_string(a_key) + " = Return"}, &code);
    ASSERT_EQ(code, 0);
    // Once the server maps the key to Return it has sent every client its
    // MappingNotify, and the box reads its events in order: the keys sent
    // below come after it.
    ASSERT_TRUE(poll_until(
        [&] {
            int per_keycode = 0;
            KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(a_key), 1, &per_keycode);
            const bool remapped = map && per_keycode > 0 && map[0] == XK_Return;
            if (map) XFree(map);
            return remapped;
        },
        5s))
        << "the server does not map the key to Return";
    send_key(d, box, KeyPress, a_key);
    send_key(d, box, KeyRelease, a_key);
    EXPECT_TRUE(run.wait(10s)) << "the box kept the old keymap";
    EXPECT_EQ(run.exit_code(), 0);
}

// One pixel of a window, as 0xRRGGBB.
std::uint32_t pixel(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xffffffffu;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<std::uint32_t>(p & 0xffffffu);
}

bool wait_for_pixel(Display* display, Window window, int x, int y, std::uint32_t rgb) {
    for (auto deadline = Clock::now() + 5s; Clock::now() < deadline; std::this_thread::sleep_for(20ms))
        if (pixel(display, window, x, y) == rgb) return true;
    return false;
}

TEST(Box, PressedLookFollowsThePointer) {
    XSession x;
    ASSERT_TRUE(x.ok());
    Process run({built_binary("boxbench")}, x.name());
    const Window box = box_of(x, run);
    ASSERT_NE(box, None);
    const XSession::Geometry g = x.geometry(box);
    // Just inside the OK button's left border, clear of its label.
    const int inside_x = g.width - 11 - 88 + 5, inside_y = g.height - 24;
    const std::string on_x = std::to_string(g.x + g.width - 55), on_y = std::to_string(g.y + g.height - 24);
    const std::string off_x = std::to_string(g.x + 10), off_y = std::to_string(g.y + 10);
    constexpr std::uint32_t up = 0xe1e1e1, down = 0xcce4f7;
    Display* d = x.display();
    ASSERT_TRUE(wait_for_pixel(d, box, inside_x, inside_y, up));
    x.run({"xdotool", "mousemove", on_x, on_y, "mousedown", "1"});
    EXPECT_TRUE(wait_for_pixel(d, box, inside_x, inside_y, down)) << "pressed on OK";
    x.run({"xdotool", "mousemove", off_x, off_y});
    EXPECT_TRUE(wait_for_pixel(d, box, inside_x, inside_y, up)) << "dragged off OK";
    x.run({"xdotool", "mousemove", on_x, on_y});
    EXPECT_TRUE(wait_for_pixel(d, box, inside_x, inside_y, down)) << "back over OK";
    EXPECT_TRUE(run.running());
    x.run({"xdotool", "mouseup", "1"});
    ASSERT_TRUE(run.wait(10s)) << "released over OK";
    EXPECT_EQ(run.exit_code(), 0);
}

// --- Density, fonts and the title --------------------------------------------

// A rectangle of a drawable, as rows of 0xRRGGBB (the tests' servers are
// 24-bit TrueColor).
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture picture(Display* display, Drawable drawable, int x, int y, int width, int height) {
    Picture p;
    XImage* image = XGetImage(display, drawable, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return p;
    p.width = width;
    p.height = height;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            p.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xffffffu));
    XDestroyImage(image);
    return p;
}

// The box once painted: the OK button's accent border, drawn after the
// text area, the band and the text, has reached the server (whose drawing
// follows the box's requests in order). Empty when it never came.
Picture painted(Display* display, Window box, const XSession::Geometry& g) {
    constexpr std::uint32_t accent = 0x0078d7;
    Picture p;
    const bool done = poll_until(
        [&] {
            p = picture(display, box, 0, 0, g.width, g.height);
            return std::find(p.pixels.begin(), p.pixels.end(), accent) != p.pixels.end();
        },
        10s);
    if (!done) {
        ADD_FAILURE() << "the box was not painted within 10 s";
        return Picture{};
    }
    return p;
}

// Where the dark pixels (the text) of rows [0, rows) lie.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

Ink dark_ink(const Picture& p, int rows) {
    Ink ink;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.at(x, y);
            if (((c >> 16) & 0xff) < 128 && ((c >> 8) & 0xff) < 128 && (c & 0xff) < 128) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    return ink;
}

struct BoxLook {
    int width = 0, height = 0;
    int text_area_height = 0;  // the white area above the grey band
    Ink text;
};

// The box as boxbench shows it on a fresh server whose resource database
// holds `resources`, then dismissed; `env` goes before the program.
BoxLook look_of_box(const std::string& resources, const std::vector<std::string>& env = {},
                    std::string* errors = nullptr) {
    BoxLook look;
    XSession x;
    if (!x.ok()) {
        ADD_FAILURE() << "no server";
        return look;
    }
    if (!resources.empty()) {
        XChangeProperty(x.display(), DefaultRootWindow(x.display()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                        static_cast<int>(resources.size()));
        XSync(x.display(), False);
    }
    std::vector<std::string> argv = env;
    if (!env.empty()) argv.insert(argv.begin(), "env");
    argv.push_back(built_binary("boxbench"));
    Process run(argv, x.name());
    const Window box = box_of(x, run);
    if (box == None) return look;
    const XSession::Geometry g = x.geometry(box);
    const Picture p = painted(x.display(), box, g);
    look.width = g.width;
    look.height = g.height;
    while (look.text_area_height < p.height && p.at(1, look.text_area_height) == 0xffffff) ++look.text_area_height;
    look.text = dark_ink(p, look.text_area_height);
    x.run({"xdotool", "key", "Return"});
    EXPECT_TRUE(run.wait(10s));
    EXPECT_EQ(run.exit_code(), 0);
    if (errors) *errors = run.errors();
    return look;
}

void expect_text_fits(const BoxLook& look) {
    ASSERT_TRUE(look.text.any());
    EXPECT_GT(look.text.left, 0);
    EXPECT_GT(look.text.top, 0);
    EXPECT_LT(look.text.right, look.width - 1);
    EXPECT_LT(look.text.bottom, look.text_area_height - 1);
}

TEST(Box, SizesFollowTheScreenDensity) {
    const BoxLook normal = look_of_box("");
    const BoxLook dense = look_of_box("Xft.dpi:\t192\n");
    SCOPED_TRACE("96 dpi: " + std::to_string(normal.width) + " x " + std::to_string(normal.height) +
                 ", 192 dpi: " + std::to_string(dense.width) + " x " + std::to_string(dense.height));
    ASSERT_GT(normal.width, 0);
    ASSERT_GT(dense.width, 0);
    expect_text_fits(normal);
    expect_text_fits(dense);
    EXPECT_NEAR(static_cast<double>(dense.width) / normal.width, 2.0, 0.1);
    EXPECT_NEAR(static_cast<double>(dense.height) / normal.height, 2.0, 0.1);
    EXPECT_NEAR(static_cast<double>(dense.text_area_height) / normal.text_area_height, 2.0, 0.1);
    EXPECT_NEAR(static_cast<double>(dense.text.height()) / normal.text.height(), 2.0, 0.3);
    EXPECT_NEAR(static_cast<double>(dense.text.width()) / normal.text.width(), 2.0, 0.2);
}

TEST(Box, WithoutFontsTheCoreFontShowsIt) {
    // A fontconfig configuration that names no font directory at all.
    char dir[] = "/tmp/boxbench-nofonts-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string config = std::string(dir) + "/fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << dir
                          << "/cache</cachedir></fontconfig>\n";
    std::string errors;
    const BoxLook look = look_of_box("", {"FONTCONFIG_FILE=" + config}, &errors);
    std::system(("rm -rf " + std::string(dir)).c_str());
    ASSERT_GT(look.width, 0) << errors;
    expect_text_fits(look);
    EXPECT_NE(errors.find("boxbench: 1 X11 failure, the first: Xft found no font"), std::string::npos) << errors;
    EXPECT_NE(errors.find("core font \"fixed\""), std::string::npos) << errors;
    EXPECT_EQ(errors.find("avg-FPS"), std::string::npos) << "the box showed the result: " << errors;
}

// The window manager's title bar over a managed window: its middle rows,
// read from the screen.
Picture title_bar(XSession& x, Window client) {
    Display* d = x.display();
    const std::vector<unsigned long> extents = longs(d, client, XInternAtom(d, "_NET_FRAME_EXTENTS", False));
    if (extents.size() != 4 || extents[2] < 8) return Picture{};
    const XSession::Geometry g = x.geometry(client);
    const int left = static_cast<int>(extents[0]), right = static_cast<int>(extents[1]);
    const int top = static_cast<int>(extents[2]);
    return picture(d, DefaultRootWindow(d), g.x - left, g.y - top + top / 4, g.width + left + right, top / 2);
}

// The width of the title's text in a title bar: the widest run of columns
// holding pixels unlike their row's usual colour, gaps between letters of
// up to 3 columns bridged. Buttons stand apart from the text.
int title_width(const Picture& bar) {
    std::vector<bool> ink(static_cast<std::size_t>(bar.width), false);
    for (int y = 0; y < bar.height; ++y) {
        std::map<std::uint32_t, int> counts;
        for (int x = 0; x < bar.width; ++x) ++counts[bar.at(x, y)];
        const std::uint32_t usual =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
                ->first;
        for (int x = 0; x < bar.width; ++x) ink[static_cast<std::size_t>(x)] = ink[static_cast<std::size_t>(x)] || bar.at(x, y) != usual;
    }
    int widest = 0, start = -1, last = -10;
    for (int x = 0; x < bar.width; ++x) {
        if (!ink[static_cast<std::size_t>(x)]) continue;
        if (x - last > 4) start = x;
        last = x;
        widest = std::max(widest, last - start + 1);
    }
    return widest;
}

// Waits until the title bar shows the same picture twice running.
int settled_title_width(XSession& x, Window client) {
    Picture before = title_bar(x, client);
    for (auto deadline = Clock::now() + 5s; Clock::now() < deadline;) {
        std::this_thread::sleep_for(200ms);
        Picture now = title_bar(x, client);
        if (!now.pixels.empty() && now.pixels == before.pixels) return title_width(now);
        before = std::move(now);
    }
    return -1;
}

// The title bars the title must fit in: openbox's, and kwin's Breeze (a
// larger, bolder title font, and a menu button on the left).
class TitleFits : public ::testing::TestWithParam<const char*> {};

TEST_P(TitleFits, TheBoxShowsItsWholeTitle) {
    ServerOptions options;
    options.window_manager = GetParam();
    XSession x(options);
    ASSERT_TRUE(x.ok());
    ASSERT_EQ(x.window_manager_failure(), "") << "(the desktops group of scripts/install-deps.sh installs it)";
    Process run({built_binary("boxbench")}, x.name());
    const Window box = box_of(x, run);
    ASSERT_NE(box, None);
    const int in_box = settled_title_width(x, box);
    x.run({"xdotool", "key", "Return"});
    ASSERT_TRUE(run.wait(10s));

    // The same title over a wide, focused window: never shortened.
    Display* d = x.display();
    const Window wide = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 900, 200, 0, 0, 0xf0f0f0);
    const std::string title = "Benchgmark-Ergebnis";
    XStoreName(d, wide, title.c_str());
    XChangeProperty(d, wide, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XMapWindow(d, wide);
    XSync(d, False);
    ASSERT_TRUE(x.wait_for_focus(wide, 5s));
    const int in_wide = settled_title_width(x, wide);
    ASSERT_GT(in_wide, 40) << "no title found in the wide window's title bar";
    EXPECT_NEAR(in_box, in_wide, 1) << "the box's title is cut short";
}

INSTANTIATE_TEST_SUITE_P(Box, TitleFits, ::testing::Values("openbox", "kwin"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
