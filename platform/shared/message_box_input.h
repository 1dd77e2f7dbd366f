// What a key or a click does to the result box of the X11, Wayland and web
// backends, as Windows' message box answers them: keys act on a release
// whose press the box saw, a click counts when released over the button
// it pressed, Ctrl+C and Ctrl+Insert copy. The backend turns its window
// system's events into these inputs and acts on the outcome; nothing here
// knows a window-system type. Start at on_key() and on_pointer().
#pragma once

#include <bitset>
#include <cstdint>

#include "message_box_layout.h"

namespace message_box {

enum class Key { other, enter, space, escape, c, insert };

// The key a keysym names. X and xkbcommon number keysyms alike, so one
// table serves both.
Key key_from_keysym(std::uint32_t keysym);

struct KeyInput {
    bool press = false;  // false: release
    unsigned code = 0;   // the physical key, to pair a release with its press
    Key key = Key::other;
    bool control = false;
};

enum class PointerKind { press, release, motion };

struct PointerInput {
    PointerKind kind = PointerKind::motion;
    int button = 0;  // 1 is the primary button; 0 for motion
    int x = 0, y = 0;
};

struct State {
    Rect button;                // where the OK button is
    std::bitset<1024> pressed;  // keys whose press the box saw
    bool held = false;          // the primary button went down on OK and is still down
    bool over = false;          // the pointer is over OK
    bool done = false;
};

struct Outcome {
    bool redraw = false;  // the button's look changed
    bool copy = false;    // put copy_text() on the clipboard
};

State initial_state(const Layout& layout);
Outcome on_key(State& state, const KeyInput& key);
Outcome on_pointer(State& state, const PointerInput& pointer);
void on_close_request(State& state);

// Whether the button is drawn pressed: held and the pointer over it.
inline bool drawn_pressed(const State& state) { return state.held && state.over; }

}  // namespace message_box
