// The modal result box, drawn with Xlib and Xft: a text area, a band with
// one OK button, Ctrl+C to copy it all. Steps: lay out, create, wait until
// mapped, loop, destroy; destroy always runs and frees what was made.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backend.h"
#include "clipboard.h"
#include "platform/platform.h"

using namespace x11;

namespace {

const char* const font_pattern = "sans-serif:pixelsize=12:antialias=true";
constexpr int text_padding_x = 24;
constexpr int text_padding_top = 24;
constexpr int text_padding_bottom = 24;
constexpr int band_padding = 11;
constexpr int min_button_width = 88;
constexpr int button_height = 26;
constexpr int button_text_padding = 16;
constexpr int min_dialog_width = 200;
// Room beside the title for the window manager's title-bar buttons.
constexpr int title_bar_allowance = 120;
// How long a window manager may take to map the box before the result is
// written to standard error instead.
constexpr int map_timeout_ms = 5000;

const char* const button_label = "OK";
const char* const copy_rule = "---------------------------\n";

struct Colours {
    XftColor text, text_area, band, button, button_pressed, button_border, default_border;
};

struct Box {
    const char* title;
    std::vector<std::string> lines;
    XftFont* font = nullptr;
    Window window = None;
    XftDraw* draw = nullptr;
    Colours colours{};
    int colours_made = 0;
    int width = 0, height = 0, text_height = 0;
    Rect button{};
    Time shown_at = CurrentTime;  // a server timestamp from just before the map
    Rect asked{};                 // where the box asked to be put
    bool mapped = false;
    bool button_down = false;
    bool done = false;
    bool pressed_keys[256] = {};
};

int text_width(XftFont* font, const std::string& text) {
    XGlyphInfo extents;
    XftTextExtents8(conn.display, font, reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()),
                    &extents);
    return extents.xOff;
}

bool lay_out(Box& box, const char* text) {
    box.font = XftFontOpenName(conn.display, conn.screen, font_pattern);
    if (!box.font) return false;
    std::string line;
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            box.lines.push_back(line);
            line.clear();
            if (*p == '\0') break;
        } else {
            line += *p;
        }
    }
    int widest = 0;
    for (const std::string& l : box.lines) widest = std::max(widest, text_width(box.font, l));
    const int line_height = box.font->ascent + box.font->descent;
    box.text_height = text_padding_top + line_height * static_cast<int>(box.lines.size()) + text_padding_bottom;

    const int button_width = std::max(min_button_width, text_width(box.font, button_label) + 2 * button_text_padding);
    box.width = std::max({min_dialog_width, widest + 2 * text_padding_x, button_width + 2 * band_padding,
                          text_width(box.font, box.title) + title_bar_allowance});
    box.height = box.text_height + button_height + 2 * band_padding;
    box.button = Rect{box.width - band_padding - button_width, box.text_height + band_padding, button_width,
                      button_height};
    return true;
}

// The window of ours that is active, if any: the box's owner.
Window owner_window() {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Window active = None;
    if (XGetWindowProperty(conn.display, conn.root, conn.atoms.net_active_window, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    for (const WindowSlot& slot : conn.windows)
        if (slot.id != None && slot.id == active) return active;
    return None;
}

bool make_colour(Box& box, XftColor& colour, std::uint32_t rgb) {
    XRenderColor value{static_cast<unsigned short>((rgb & 0xff) * 257),
                       static_cast<unsigned short>(((rgb >> 8) & 0xff) * 257),
                       static_cast<unsigned short>(((rgb >> 16) & 0xff) * 257), 0xffff};
    if (!XftColorAllocValue(conn.display, conn.visual, conn.colormap, &value, &colour)) return false;
    ++box.colours_made;
    return true;
}

// Where the box goes: its frame, as the window manager says it will draw
// it, centred on the primary monitor (a Windows message box is centred
// frame and all).
Rect centred_place(const Box& box, const Extents& frame) {
    const Rect monitor = primary_monitor();
    const long outer_width = box.width + frame.left + frame.right;
    const long outer_height = box.height + frame.top + frame.bottom;
    return Rect{monitor.x + static_cast<int>((monitor.width - outer_width) / 2),
                monitor.y + static_cast<int>((monitor.height - outer_height) / 2), box.width, box.height};
}

// Before the map: a timestamp for the focus request, given to the window
// manager as the box's _NET_WM_USER_TIME so focus-stealing prevention lets
// it have the focus, and the place with the frame counted in. Window
// managers put the frame's top-left corner where the box asks to be.
void prepare_to_show(Box& box) {
    box.shown_at = server_time(box.window);
    if (box.shown_at != CurrentTime) {
        long time = static_cast<long>(box.shown_at);
        XChangeProperty(conn.display, box.window, conn.atoms.net_wm_user_time, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&time), 1);
    }
    const Rect where = centred_place(box, frame_extents_before_map(box.window));
    box.asked = where;
    XMoveWindow(conn.display, box.window, where.x, where.y);
    XSizeHints size{};
    long supplied = 0;
    XGetWMNormalHints(conn.display, box.window, &size, &supplied);
    size.x = where.x;
    size.y = where.y;
    XSetWMNormalHints(conn.display, box.window, &size);
}

bool create(Box& box) {
    const Rect where = centred_place(box, Extents{});
    XSetWindowAttributes attributes{};
    attributes.background_pixel = to_pixel(conn.format, 0xffffff);
    attributes.border_pixel = 0;
    attributes.colormap = conn.colormap;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    box.window = XCreateWindow(conn.display, conn.root, where.x, where.y, static_cast<unsigned>(where.width),
                               static_cast<unsigned>(where.height), 0, conn.depth, InputOutput, conn.visual,
                               CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    set_top_level_properties(box.window, box.title, where);
    Atom dialog = conn.atoms.net_wm_window_type_dialog;
    XChangeProperty(conn.display, box.window, conn.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialog), 1);
    if (const Window owner = owner_window()) XSetTransientForHint(conn.display, box.window, owner);
    // Like a Windows message box, it asks to be only moved and closed; some
    // window managers (openbox) still offer to minimise it.
    constexpr long functions_flag = 1L << 0, move = 1L << 2, close = 1L << 5;
    long motif[5] = {functions_flag, move | close, 0, 0, 0};
    XChangeProperty(conn.display, box.window, conn.atoms.motif_wm_hints, conn.atoms.motif_wm_hints, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);

    box.draw = XftDrawCreate(conn.display, box.window, conn.visual, conn.colormap);
    Colours& c = box.colours;
    return box.draw && make_colour(box, c.text, 0x000000) && make_colour(box, c.text_area, 0xffffff) &&
           make_colour(box, c.band, button_face) && make_colour(box, c.button, 0xe1e1e1) &&
           make_colour(box, c.button_pressed, 0xf7e4cc) && make_colour(box, c.button_border, 0xadadad) &&
           make_colour(box, c.default_border, 0xd77800);
}

void fill(Box& box, const XftColor& colour, int x, int y, int width, int height) {
    XftDrawRect(box.draw, &colour, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void draw_text(Box& box, const std::string& text, int x, int baseline) {
    XftDrawString8(box.draw, &box.colours.text, box.font, x, baseline,
                   reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
}

void paint(Box& box) {
    const Colours& c = box.colours;
    fill(box, c.text_area, 0, 0, box.width, box.text_height);
    fill(box, c.band, 0, box.text_height, box.width, box.height - box.text_height);
    int baseline = text_padding_top + box.font->ascent;
    for (const std::string& line : box.lines) {
        draw_text(box, line, text_padding_x, baseline);
        baseline += box.font->ascent + box.font->descent;
    }
    // The only button is the default one and has the focus: a doubled
    // accent border marks both.
    const Rect& b = box.button;
    fill(box, c.default_border, b.x, b.y, b.width, b.height);
    fill(box, box.button_down ? c.button_pressed : c.button, b.x + 2, b.y + 2, b.width - 4, b.height - 4);
    const int label_x = b.x + (b.width - text_width(box.font, button_label)) / 2;
    const int label_baseline = b.y + (b.height + box.font->ascent - box.font->descent) / 2;
    draw_text(box, button_label, label_x, label_baseline);
}

bool inside(const Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }

void copy_to_clipboard(Box& box, Time time) {
    std::string copy = copy_rule;
    copy += box.title;
    copy += '\n';
    copy += copy_rule;
    for (const std::string& line : box.lines) copy += line + '\n';
    copy += copy_rule;
    copy += button_label;
    copy += '\n';
    copy += copy_rule;
    clipboard_take(box.window, time, copy);
}

void on_key(Box& box, XKeyEvent& key) {
    const KeySym sym = XLookupKeysym(&key, 0);
    bool& seen = box.pressed_keys[key.keycode & 0xff];
    if (key.type == KeyPress) {
        seen = true;
        if ((key.state & ControlMask) && (sym == XK_c || sym == XK_C || sym == XK_Insert))
            copy_to_clipboard(box, key.time);
        return;
    }
    // A key acts on its release, and only if the box saw it go down: the
    // key still held from before the box opened does not dismiss it.
    if (!seen) return;
    seen = false;
    if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space || sym == XK_Escape) box.done = true;
}

void handle(Box& box, XEvent& event) {
    if (clipboard_handle(event)) return;
    if (event.xany.window != box.window) {
        handle_event(event);
        return;
    }
    switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) paint(box);
            break;
        case MapNotify:
            box.mapped = true;
            break;
        case KeyPress:
        case KeyRelease:
            on_key(box, event.xkey);
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1 && inside(box.button, event.xbutton.x, event.xbutton.y)) {
                box.button_down = true;
                paint(box);
            }
            break;
        case ButtonRelease:
            // A click counts only when released over the button it pressed.
            if (event.xbutton.button == Button1 && box.button_down) {
                box.button_down = false;
                paint(box);
                if (inside(box.button, event.xbutton.x, event.xbutton.y)) box.done = true;
            }
            break;
        case ClientMessage:
            if (event.xclient.message_type == conn.atoms.wm_protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == conn.atoms.wm_delete_window)
                box.done = true;
            else
                handle_event(event);
            break;
        default:
            break;
    }
}

// Handles what is queued; false once the connection is gone.
bool drain(Box& box) {
    while (connected() && XPending(conn.display) > 0) {
        XEvent event;
        XNextEvent(conn.display, &event);
        handle(box, event);
    }
    return connected();
}

// Waits for the box's own MapNotify, at most map_timeout_ms: a window
// manager may never map it. Once it has come, nothing else is waited for, so
// the box takes the focus at once even when no other event follows.
bool wait_until_mapped(Box& box) {
    const std::uint64_t deadline = monotonic_ms() + map_timeout_ms;
    while (drain(box) && !box.mapped) {
        const std::uint64_t now = monotonic_ms();
        if (now >= deadline) break;
        wait_for_input(static_cast<int>(deadline - now));
    }
    return box.mapped;
}

void destroy(Box& box) {
    clipboard_release();
    if (!connected()) return;
    XftColor* made[] = {&box.colours.text,   &box.colours.text_area,      &box.colours.band,
                        &box.colours.button, &box.colours.button_pressed, &box.colours.button_border,
                        &box.colours.default_border};
    for (int i = 0; i < box.colours_made; ++i) XftColorFree(conn.display, conn.visual, conn.colormap, made[i]);
    if (box.draw) XftDrawDestroy(box.draw);
    if (box.font) XftFontClose(conn.display, box.font);
    if (box.window != None) XDestroyWindow(conn.display, box.window);
    XFlush(conn.display);
}

// Returns whether the box was seen and dismissed.
bool run_box(Box& box, const char* text) {
    if (!lay_out(box, text) || !create(box)) return false;
    prepare_to_show(box);
    XMapRaised(conn.display, box.window);
    if (!wait_until_mapped(box)) return false;
    centre_frame(box.window, box.asked);
    activate(box.window, box.shown_at);
    while (drain(box) && !box.done) wait_for_input(-1);
    return box.done;
}

}  // namespace

void show_message(const char* title, const char* text) {
    bool shown = false;
    if (connected()) {
        Box box;
        box.title = title;
        shown = run_box(box, text);
        destroy(box);
    }
    // Nothing on screen showed the result, or nobody saw it go: keep it.
    if (!shown) std::fprintf(stderr, "%s\n", text);
}
