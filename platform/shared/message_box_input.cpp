// The result box's input rules and its table of keysyms (see
// message_box_input.h).
#include "message_box_input.h"

namespace message_box {

Key key_from_keysym(std::uint32_t keysym) {
    // The keysyms' values, as X's keysymdef.h and xkbcommon define them.
    switch (keysym) {
        case 0xff0d:  // Return
        case 0xff8d:  // KP_Enter
            return Key::enter;
        case 0x0020:  // space
            return Key::space;
        case 0xff1b:  // Escape
            return Key::escape;
        case 0x0063:  // c
        case 0x0043:  // C
            return Key::c;
        case 0xff63:  // Insert
            return Key::insert;
        default:
            return Key::other;
    }
}

State initial_state(const Layout& layout) {
    State s;
    s.button = layout.button;
    return s;
}

Outcome on_key(State& state, const KeyInput& key) {
    Outcome out;
    const bool tracked = key.code < state.pressed.size();
    if (key.press) {
        if (tracked) state.pressed.set(key.code);
        out.copy = key.control && (key.key == Key::c || key.key == Key::insert);
        return out;
    }
    // A key acts on its release, and only if the box saw it go down: the
    // key still held from before the box opened does not dismiss it.
    if (!tracked || !state.pressed.test(key.code)) return out;
    state.pressed.reset(key.code);
    if (key.key == Key::enter || key.key == Key::space || key.key == Key::escape) state.done = true;
    return out;
}

Outcome on_pointer(State& state, const PointerInput& pointer) {
    Outcome out;
    const bool was_pressed = drawn_pressed(state);
    state.over = inside(state.button, pointer.x, pointer.y);
    if (pointer.kind == PointerKind::press && pointer.button == 1 && state.over) state.held = true;
    if (pointer.kind == PointerKind::release && pointer.button == 1 && state.held) {
        state.held = false;
        // A click counts only when released over the button it pressed.
        if (state.over) state.done = true;
    }
    out.redraw = drawn_pressed(state) != was_pressed;
    return out;
}

void on_close_request(State& state) { state.done = true; }

}  // namespace message_box
