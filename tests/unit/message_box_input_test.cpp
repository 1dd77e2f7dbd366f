// What keys and clicks do to the result box, and which keysyms name its keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/shared/message_box_input.h"
#include "platform/shared/message_box_layout.h"
#include "result_at_96.h"

namespace {

namespace mb = message_box;

// X and xkbcommon share keysym values, and the web page gives its keys the
// same numbers: the X11, Wayland and web backends all map them here.
TEST(MessageBoxInput, KeysymsNameTheBoxKeys) {
    // Both 0x63 and 0x43 give the C key, so a shifted letter or Caps Lock does not matter. Both
    // Enter keysyms give the same key too.
    const std::pair<std::uint32_t, mb::Key> cases[] = {
        {0xff0d, mb::Key::enter},  {0xff8d, mb::Key::enter}, {0x20, mb::Key::space},
        {0xff1b, mb::Key::escape}, {0x63, mb::Key::c},       {0x43, mb::Key::c},
        {0xff63, mb::Key::insert}, {0xff09, mb::Key::other}, {0x64, mb::Key::other},
        {0xff9e, mb::Key::other},  // KP_Insert: not Insert
    };
    for (const auto& [keysym, key] : cases) {
        // The trace prints the keysym in decimal, so a failure on 0xff0d reads 65293.
        SCOPED_TRACE(keysym);
        EXPECT_EQ(mb::key_from_keysym(keysym), key);
    }
}

// One input to the box: a key or the pointer.
struct Input {
    // Selects which of the two members below is passed on; the other is left value-initialised and
    // is not read.
    bool is_key;
    mb::KeyInput key;
    mb::PointerInput pointer;
};

Input press(unsigned code, mb::Key key, bool control = false) { return {true, {true, code, key, control}, {}}; }
Input release(unsigned code, mb::Key key, bool control = false) { return {true, {false, code, key, control}, {}}; }
Input down(int x, int y, int button = 1) { return {false, {}, {mb::PointerKind::press, button, x, y}}; }
Input up(int x, int y, int button = 1) { return {false, {}, {mb::PointerKind::release, button, x, y}}; }
Input move(int x, int y) { return {false, {}, {mb::PointerKind::motion, 0, x, y}}; }

// At 96 dpi the button spans x from 169 to 257 and y from 73 to 99, which takes in (200, 80) and
// leaves out (10, 10). The test asserts this before relying on it.
constexpr int on_x = 200, on_y = 80;  // over the button of result_at_96()
constexpr int off_x = 10, off_y = 10;
// These are key codes, not keysyms. They pair a release with its press, while the mb::Key passed
// beside them says what the key means.
constexpr unsigned enter = 36, space = 65, escape = 9, c_key = 54, insert = 118, a_key = 38;

// The copies and redraws are totals over all the inputs of a case, while done and drawn_pressed
// are read once after the last one.
struct InputCase {
    const char* name;
    std::vector<Input> inputs;
    bool done;
    int copies;
    int redraws;
    bool drawn_pressed;  // after the last input
};

TEST(MessageBoxInput, WhatDismissesCopiesAndRedraws) {
    // A key dismisses on its release, and only if the same code was pressed before: press 38 then
    // release 36 does nothing, even though the release is named Enter. Code 5000 is not tracked,
    // so its pair never matches. A click needs both press and release on the button. Redraws count
    // changes of the button's look: press, drag off, drag back and release on it make 4, while a
    // pointer that merely passes over makes none.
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
    // One layout serves every case, as only the state changes with input.
    const mb::Layout layout = mb::lay_out(result_at_96(), 96.0);
    // The table's expectations rest on these positions. If the layout moves the button, the test
    // stops here rather than failing in many cases with misleading counts.
    ASSERT_TRUE(inside(layout.button, on_x, on_y));
    ASSERT_TRUE(inside(layout.button, on_x + 1, on_y));
    ASSERT_FALSE(inside(layout.button, off_x, off_y));
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case keeps a key or button left down, as in "Enter pressed, not
        // yet released", from pairing with a release in the next.
        mb::State state = mb::initial_state(layout);
        int copies = 0, redraws = 0;
        for (const Input& input : c.inputs) {
            // Both handlers update the state in place and return what the caller must do for this
            // one input, so the outcomes have to be added up here.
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

// A close request dismisses at once, with no earlier press needed, unlike keys and clicks.
TEST(MessageBoxInput, CloseRequestDismisses) {
    mb::State state = mb::initial_state(mb::lay_out(result_at_96(), 96.0));
    mb::on_close_request(state);
    EXPECT_TRUE(state.done);
}

}  // namespace
