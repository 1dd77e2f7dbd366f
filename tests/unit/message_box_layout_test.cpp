// The result box's shared pieces: lines, copy text, sizes at any density,
// and what keys and clicks do to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/message_box_layout.h"

namespace {

namespace mb = message_box;

TEST(MessageBoxText, LinesAndCopy) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"avg-FPS =  2500.0 FPS", {"avg-FPS =  2500.0 FPS"}},
        {"one\ntwo", {"one", "two"}},
        {"one\n", {"one", ""}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mb::split_lines(c.text), c.lines);
    }
    EXPECT_EQ(mb::copy_text("Benchgmark-Ergebnis", {"avg-FPS =  2500.0 FPS"}),
              "---------------------------\nBenchgmark-Ergebnis\n---------------------------\n"
              "avg-FPS =  2500.0 FPS\n---------------------------\nOK\n---------------------------\n");
    EXPECT_EQ(mb::copy_text("T", {"a", "b"}),
              "---------------------------\nT\n---------------------------\na\nb\n"
              "---------------------------\nOK\n---------------------------\n");
}

// Titles and copies leave as UTF-8: ASCII unchanged, Latin-1 letters as
// two bytes.
TEST(MessageBoxText, Latin1BecomesUtf8) {
    EXPECT_EQ(mb::utf8_from_latin1("Benchgmark-Ergebnis"), "Benchgmark-Ergebnis");
    EXPECT_EQ(mb::utf8_from_latin1("Gr\xfc\xdf" "e \xa0\xff"), "Gr\xc3\xbc\xc3\x9f" "e \xc2\xa0\xc3\xbf");
    EXPECT_EQ(mb::utf8_from_latin1(""), "");
}

// X and xkbcommon share keysym values; both backends map them here.
TEST(MessageBoxInput, KeysymsNameTheBoxKeys) {
    const std::pair<std::uint32_t, mb::Key> cases[] = {
        {0xff0d, mb::Key::enter},  {0xff8d, mb::Key::enter}, {0x20, mb::Key::space},
        {0xff1b, mb::Key::escape}, {0x63, mb::Key::c},       {0x43, mb::Key::c},
        {0xff63, mb::Key::insert}, {0xff09, mb::Key::other}, {0x64, mb::Key::other},
        {0xff9e, mb::Key::other},  // KP_Insert: not Insert
    };
    for (const auto& [keysym, key] : cases) {
        SCOPED_TRACE(keysym);
        EXPECT_EQ(mb::key_from_keysym(keysym), key);
    }
}

TEST(MessageBoxDensity, SettingsAndFontSizes) {
    struct Case {
        const char* setting;
        double dpi;
    };
    const Case cases[] = {{nullptr, 96.0}, {"192", 192.0}, {"96.0", 96.0}, {"144 ", 144.0}, {"", 96.0},
                          {"abc", 96.0},   {"0", 96.0},      {"-120", 96.0}, {"120x", 96.0}, {"nan", 96.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        EXPECT_EQ(mb::dpi_from_setting(c.setting), c.dpi);
    }
    // Windows' 9-point message font is 12 pixels at 96 dpi.
    EXPECT_DOUBLE_EQ(mb::font_pixels(mb::text_points, 96.0), 12.0);
    EXPECT_DOUBLE_EQ(mb::font_pixels(mb::text_points, 192.0), 24.0);
    EXPECT_EQ(mb::scaled(11, 96.0), 11);
    EXPECT_EQ(mb::scaled(11, 192.0), 22);
    EXPECT_EQ(mb::scaled(11, 144.0), 17);  // 16.5 rounds away from zero
}

// A one-line result at 96 dpi, measured as a 12-pixel sans-serif measures.
mb::Measured result_at_96() {
    mb::Measured m;
    m.widest_line = 150;
    m.line_count = 1;
    m.ascent = 11;
    m.descent = 3;
    m.label_width = 16;
    m.title_width = 140;
    return m;
}

void expect_rect(const mb::Rect& r, int x, int y, int width, int height) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, height);
}

TEST(MessageBoxLayout, PlacesAtNinetySixDpi) {
    const mb::Layout l = mb::lay_out(result_at_96(), 96.0);
    // The title (140) and three 32-pixel title-bar buttons with 32 pixels
    // of margins decide the width here.
    EXPECT_EQ(l.width, 140 + 3 * 32 + 32);
    EXPECT_EQ(l.height, 24 + 14 + 24 + 11 + 26 + 11);
    expect_rect(l.text_area, 0, 0, l.width, 62);
    expect_rect(l.band, 0, 62, l.width, 48);
    expect_rect(l.button, l.width - 11 - 88, 73, 88, 26);
    EXPECT_EQ(l.border, 2);
    EXPECT_EQ(l.text_x, 24);
    EXPECT_EQ(l.first_baseline, 24 + 11);
    EXPECT_EQ(l.line_advance, 14);
    EXPECT_EQ(l.label_x, l.button.x + (88 - 16) / 2);
    EXPECT_EQ(l.label_baseline, 73 + (26 + 11 - 3) / 2);
}

TEST(MessageBoxLayout, EveryLengthDoublesAtTwiceTheDensity) {
    mb::Measured m = result_at_96();
    const mb::Layout small = mb::lay_out(m, 96.0);
    m.widest_line *= 2;
    m.ascent *= 2;
    m.descent *= 2;
    m.label_width *= 2;
    m.title_width *= 2;
    const mb::Layout big = mb::lay_out(m, 192.0);
    EXPECT_EQ(big.width, 2 * small.width);
    EXPECT_EQ(big.height, 2 * small.height);
    expect_rect(big.button, 2 * small.button.x, 2 * small.button.y, 2 * small.button.width, 2 * small.button.height);
    expect_rect(big.band, 0, 2 * small.band.y, 2 * small.band.width, 2 * small.band.height);
    EXPECT_EQ(big.border, 2 * small.border);
    EXPECT_EQ(big.text_x, 2 * small.text_x);
    EXPECT_EQ(big.first_baseline, 2 * small.first_baseline);
    EXPECT_EQ(big.label_x, 2 * small.label_x);
    EXPECT_EQ(big.label_baseline, 2 * small.label_baseline);
}

TEST(MessageBoxLayout, WidestNeedDecidesTheWidth) {
    struct Case {
        const char* name;
        int widest_line, line_count, label_width, title_width;
        double dpi;
        int width, height, button_width;
    };
    const Case cases[] = {
        {"minimum", 10, 1, 16, 10, 96.0, 200, 110, 88},
        {"minimum at 192 dpi", 10, 1, 16, 10, 192.0, 400, 2 * 24 + 14 + 2 * 24 + 2 * 11 + 2 * 26 + 2 * 11, 176},
        {"text", 400, 1, 16, 10, 96.0, 448, 110, 88},
        {"title", 10, 1, 16, 300, 96.0, 428, 110, 88},
        {"label", 10, 1, 200, 10, 96.0, 254, 110, 232},
        {"three lines", 10, 3, 16, 10, 96.0, 200, 110 + 2 * 14, 88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mb::Measured m = result_at_96();
        m.widest_line = c.widest_line;
        m.line_count = c.line_count;
        m.label_width = c.label_width;
        m.title_width = c.title_width;
        const mb::Layout l = mb::lay_out(m, c.dpi);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.button.width, c.button_width);
        // The button stays inside the band, at its right.
        EXPECT_EQ(l.button.x + l.button.width + mb::scaled(11, c.dpi), l.width);
        EXPECT_EQ(l.button.y + l.button.height + mb::scaled(11, c.dpi), l.height);
        EXPECT_GE(l.width - 2 * l.text_x, c.widest_line);
    }
}

// One input to the box: a key or the pointer.
struct Input {
    bool is_key;
    mb::KeyInput key;
    mb::PointerInput pointer;
};

Input press(unsigned code, mb::Key key, bool control = false) { return {true, {true, code, key, control}, {}}; }
Input release(unsigned code, mb::Key key, bool control = false) { return {true, {false, code, key, control}, {}}; }
Input down(int x, int y, int button = 1) { return {false, {}, {mb::PointerKind::press, button, x, y}}; }
Input up(int x, int y, int button = 1) { return {false, {}, {mb::PointerKind::release, button, x, y}}; }
Input move(int x, int y) { return {false, {}, {mb::PointerKind::motion, 0, x, y}}; }

constexpr int on_x = 200, on_y = 80;  // over the button of result_at_96()
constexpr int off_x = 10, off_y = 10;
constexpr unsigned enter = 36, space = 65, escape = 9, c_key = 54, insert = 118, a_key = 38;

struct InputCase {
    const char* name;
    std::vector<Input> inputs;
    bool done;
    int copies;
    int redraws;
    bool drawn_pressed;  // after the last input
};

TEST(MessageBoxInput, WhatDismissesCopiesAndRedraws) {
    const InputCase cases[] = {
        {"Enter", {press(enter, mb::Key::enter), release(enter, mb::Key::enter)}, true, 0, 0, false},
        {"Space", {press(space, mb::Key::space), release(space, mb::Key::space)}, true, 0, 0, false},
        {"Escape", {press(escape, mb::Key::escape), release(escape, mb::Key::escape)}, true, 0, 0, false},
        {"Enter held from before the box", {release(enter, mb::Key::enter)}, false, 0, 0, false},
        {"Enter pressed, not yet released", {press(enter, mb::Key::enter)}, false, 0, 0, false},
        {"Other key", {press(a_key, mb::Key::other), release(a_key, mb::Key::other)}, false, 0, 0, false},
        {"Release paired by key, not by name",
         {press(a_key, mb::Key::other), release(enter, mb::Key::enter)},
         false, 0, 0, false},
        {"Key beyond the tracked codes",
         {press(5000, mb::Key::enter), release(5000, mb::Key::enter)},
         false, 0, 0, false},
        {"Ctrl+C copies, stays",
         {press(c_key, mb::Key::c, true), release(c_key, mb::Key::c, true)},
         false, 1, 0, false},
        {"Ctrl+Insert copies, stays",
         {press(insert, mb::Key::insert, true), release(insert, mb::Key::insert, true)},
         false, 1, 0, false},
        {"C alone does nothing", {press(c_key, mb::Key::c), release(c_key, mb::Key::c)}, false, 0, 0, false},
        {"Ctrl+Enter still dismisses",
         {press(enter, mb::Key::enter, true), release(enter, mb::Key::enter, true)},
         true, 0, 0, false},
        {"Click on OK", {down(on_x, on_y), up(on_x, on_y)}, true, 0, 2, false},
        {"Click beside OK", {down(off_x, off_y), up(off_x, off_y)}, false, 0, 0, false},
        {"Press on OK, release beside",
         {down(on_x, on_y), move(off_x, off_y), up(off_x, off_y)},
         false, 0, 2, false},
        {"Press on OK, release beside without motion", {down(on_x, on_y), up(off_x, off_y)}, false, 0, 2, false},
        {"Dragged off OK: drawn up", {down(on_x, on_y), move(off_x, off_y)}, false, 0, 2, false},
        {"Dragged back onto OK: drawn down",
         {down(on_x, on_y), move(off_x, off_y), move(on_x + 1, on_y)},
         false, 0, 3, true},
        {"Dragged off and back, released on OK",
         {down(on_x, on_y), move(off_x, off_y), move(on_x, on_y), up(on_x, on_y)},
         true, 0, 4, false},
        {"Press beside, release on OK", {down(off_x, off_y), move(on_x, on_y), up(on_x, on_y)}, false, 0, 0, false},
        {"Secondary button on OK", {down(on_x, on_y, 3), up(on_x, on_y, 3)}, false, 0, 0, false},
        {"Pointer passing over OK", {move(on_x, on_y), move(off_x, off_y)}, false, 0, 0, false},
    };
    const mb::Layout layout = mb::lay_out(result_at_96(), 96.0);
    ASSERT_TRUE(mb::inside(layout.button, on_x, on_y));
    ASSERT_TRUE(mb::inside(layout.button, on_x + 1, on_y));
    ASSERT_FALSE(mb::inside(layout.button, off_x, off_y));
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        mb::State state = mb::initial_state(layout);
        int copies = 0, redraws = 0;
        for (const Input& input : c.inputs) {
            const mb::Outcome out = input.is_key ? mb::on_key(state, input.key) : mb::on_pointer(state, input.pointer);
            copies += out.copy;
            redraws += out.redraw;
        }
        EXPECT_EQ(state.done, c.done);
        EXPECT_EQ(copies, c.copies);
        EXPECT_EQ(redraws, c.redraws);
        EXPECT_EQ(mb::drawn_pressed(state), c.drawn_pressed);
    }
}

TEST(MessageBoxInput, CloseRequestDismisses) {
    mb::State state = mb::initial_state(mb::lay_out(result_at_96(), 96.0));
    mb::on_close_request(state);
    EXPECT_TRUE(state.done);
}

}  // namespace
