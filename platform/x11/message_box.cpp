// The modal result box, drawn with Xlib and Xft: a text area, a band with
// one OK button, Ctrl+C to copy it all. Its sizes, words and input rules
// are the shared ones of platform/shared/message_box_layout.h, message_box_text.h
// and message_box_input.h; this file measures, draws and talks to the
// server (the window manager through window_manager.h). Steps: lay out, create, wait until mapped,
// loop, destroy; destroy always runs and frees what was made.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backend.h"
#include "clipboard.h"
#include "monitor.h"
#include "platform/shared/message_box_input.h"
#include "platform/shared/message_box_layout.h"
#include "platform/shared/message_box_text.h"
#include "window.h"
#include "window_manager.h"

namespace x11 {

namespace {

namespace mb = message_box;

// How long a window manager may take to map the box before the result is
// written to standard error instead.
constexpr int map_timeout_ms = 5000;

struct Colours {
    XftColor text, text_area, band, button, button_pressed, button_border, default_border;
};

// The box's text face: Xft's, or the core font "fixed" where fontconfig
// finds no font at all, so that the box still shows.
struct Font {
    XftFont* xft = nullptr;
    XFontStruct* core = nullptr;
};

struct Box {
    const char* title;
    std::vector<std::string> lines;
    double dpi = mb::default_dpi;
    Font font;
    Window window = None;
    XftDraw* draw = nullptr;
    GC core_gc = nullptr;  // draws the core font's text
    Colours colours{};
    int colours_made = 0;
    mb::Layout layout;
    mb::State state;
    Time shown_at = CurrentTime;  // a server timestamp from just before the map
    Rect asked{};                 // where the box asked to be put
    bool mapped = false;
    Time last_input = CurrentTime;  // of the latest key, click or close request
};

// Xft.dpi from the resource database, as Xft and the toolkits read it;
// 96 without it.
double screen_dpi() {
    const char* resources = XResourceManagerString(conn.display);
    if (!resources) return mb::default_dpi;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return mb::default_dpi;
    char* type = nullptr;
    XrmValue value{};
    double dpi = mb::default_dpi;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi = mb::dpi_from_setting(value.addr);
    XrmDestroyDatabase(database);
    return dpi;
}

// A sans-serif Xft font, `style` being "" or "bold:", of `points` at the
// box's density.
XftFont* open_font(const Box& box, const char* style, double points) {
    char pattern[128];
    std::snprintf(pattern, sizeof pattern, "sans-serif:%spixelsize=%.2f:antialias=true", style,
                  mb::font_pixels(points, box.dpi));
    return XftFontOpenName(conn.display, conn.screen, pattern);
}

int text_width(const Font& font, const std::string& text) {
    if (font.core) return XTextWidth(font.core, text.data(), static_cast<int>(text.size()));
    XGlyphInfo extents;
    XftTextExtents8(conn.display, font.xft, reinterpret_cast<const FcChar8*>(text.data()),
                    static_cast<int>(text.size()), &extents);
    return extents.xOff;
}

bool open_fonts(Box& box, mb::Measured& m) {
    box.font.xft = open_font(box, "", mb::text_points);
    if (!box.font.xft) {
        box.font.core = XLoadQueryFont(conn.display, "fixed");
        if (!box.font.core) return false;
        record_failure("Xft found no font for the result box; it is drawn in the core font \"fixed\"");
    }
    m.ascent = box.font.xft ? box.font.xft->ascent : box.font.core->ascent;
    m.descent = box.font.xft ? box.font.xft->descent : box.font.core->descent;
    // Title bars show the title larger and bold.
    Font title;
    title.xft = box.font.xft ? open_font(box, "bold:", mb::title_points) : nullptr;
    m.title_width = text_width(title.xft ? title : box.font, box.title);
    if (title.xft) XftFontClose(conn.display, title.xft);
    return true;
}

bool lay_out(Box& box, const char* text) {
    box.dpi = screen_dpi();
    mb::Measured m;
    if (!open_fonts(box, m)) return false;
    box.lines = mb::split_lines(text);
    for (const std::string& l : box.lines) m.widest_line = std::max(m.widest_line, text_width(box.font, l));
    m.line_count = static_cast<int>(box.lines.size());
    m.label_width = text_width(box.font, mb::button_label);
    box.layout = mb::lay_out(m, box.dpi);
    box.state = mb::initial_state(box.layout);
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
    const long outer_width = box.layout.width + frame.left + frame.right;
    const long outer_height = box.layout.height + frame.top + frame.bottom;
    return Rect{monitor.x + static_cast<int>((monitor.width - outer_width) / 2),
                monitor.y + static_cast<int>((monitor.height - outer_height) / 2), box.layout.width,
                box.layout.height};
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
                            ButtonMotionMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    box.window = XCreateWindow(conn.display, conn.root, where.x, where.y, static_cast<unsigned>(where.width),
                               static_cast<unsigned>(where.height), 0, conn.depth, InputOutput, conn.visual,
                               CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    set_top_level_properties(box.window, box.title, where);
    Atom dialog = conn.atoms.net_wm_window_type_dialog;
    XChangeProperty(conn.display, box.window, conn.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialog), 1);
    if (const Window owner = owner_window()) XSetTransientForHint(conn.display, box.window, owner);
    // Like a Windows message box, it asks to be only moved and closed, with
    // a border, a title and a window menu, and says so in both fields: a
    // window manager that reads the decorations without their flag (mutter
    // and metacity, when they estimate a frame before the map) would
    // otherwise read "none", estimate no frame, draw one, and the box
    // would show up off centre until it is moved.
    constexpr long functions_flag = 1L << 0, decorations_flag = 1L << 1;
    constexpr long move = 1L << 2, close = 1L << 5;
    constexpr long border = 1L << 1, title = 1L << 3, menu = 1L << 4;
    long motif[5] = {functions_flag | decorations_flag, move | close, border | title | menu, 0, 0};
    XChangeProperty(conn.display, box.window, conn.atoms.motif_wm_hints, conn.atoms.motif_wm_hints, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);

    box.draw = XftDrawCreate(conn.display, box.window, conn.visual, conn.colormap);
    if (box.font.core) {
        XGCValues values{};
        values.foreground = to_pixel(conn.format, 0x000000);
        values.font = box.font.core->fid;
        box.core_gc = XCreateGC(conn.display, box.window, GCForeground | GCFont, &values);
    }
    Colours& c = box.colours;
    return box.draw && make_colour(box, c.text, 0x000000) && make_colour(box, c.text_area, 0xffffff) &&
           make_colour(box, c.band, button_face) && make_colour(box, c.button, 0xe1e1e1) &&
           make_colour(box, c.button_pressed, 0xf7e4cc) && make_colour(box, c.button_border, 0xadadad) &&
           make_colour(box, c.default_border, 0xd77800);
}

void fill(Box& box, const XftColor& colour, const Rect& r) {
    XftDrawRect(box.draw, &colour, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
}

void draw_text(Box& box, const std::string& text, int x, int baseline) {
    if (box.font.core)
        XDrawString(conn.display, box.window, box.core_gc, x, baseline, text.data(), static_cast<int>(text.size()));
    else
        XftDrawString8(box.draw, &box.colours.text, box.font.xft, x, baseline,
                       reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
}

void paint(Box& box) {
    const Colours& c = box.colours;
    const mb::Layout& l = box.layout;
    fill(box, c.text_area, l.text_area);
    fill(box, c.band, l.band);
    int baseline = l.first_baseline;
    for (const std::string& line : box.lines) {
        draw_text(box, line, l.text_x, baseline);
        baseline += l.line_advance;
    }
    // The only button is the default one and has the focus: a doubled
    // accent border marks both.
    const Rect& b = l.button;
    fill(box, c.default_border, b);
    fill(box, mb::drawn_pressed(box.state) ? c.button_pressed : c.button,
         Rect{b.x + l.border, b.y + l.border, b.width - 2 * l.border, b.height - 2 * l.border});
    draw_text(box, mb::button_label, l.label_x, l.label_baseline);
}

void on_key(Box& box, XKeyEvent& key) {
    mb::KeyInput input;
    input.press = key.type == KeyPress;
    input.code = key.keycode;
    input.key = mb::key_from_keysym(static_cast<std::uint32_t>(XLookupKeysym(&key, 0)));
    input.control = (key.state & ControlMask) != 0;
    if (mb::on_key(box.state, input).copy)
        clipboard_take(box.window, key.time, mb::copy_text(box.title, box.lines));
}

void on_pointer(Box& box, mb::PointerKind kind, int button, int x, int y) {
    if (mb::on_pointer(box.state, mb::PointerInput{kind, button, x, y}).redraw) paint(box);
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
            box.last_input = event.xkey.time;
            on_key(box, event.xkey);
            break;
        case ButtonPress:
        case ButtonRelease:
            box.last_input = event.xbutton.time;
            on_pointer(box, event.type == ButtonPress ? mb::PointerKind::press : mb::PointerKind::release,
                       static_cast<int>(event.xbutton.button), event.xbutton.x, event.xbutton.y);
            break;
        case MotionNotify:
            on_pointer(box, mb::PointerKind::motion, 0, event.xmotion.x, event.xmotion.y);
            break;
        case ClientMessage:
            if (event.xclient.message_type == conn.atoms.wm_protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == conn.atoms.wm_delete_window) {
                box.last_input = static_cast<Time>(event.xclient.data.l[1]);
                mb::on_close_request(box.state);
            } else {
                handle_event(event);
            }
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
    // On a lost connection Xlib and Xft send nothing, and free what is ours.
    if (!conn.display) return;
    XftColor* made[] = {&box.colours.text,   &box.colours.text_area,      &box.colours.band,
                        &box.colours.button, &box.colours.button_pressed, &box.colours.button_border,
                        &box.colours.default_border};
    for (int i = 0; i < box.colours_made; ++i) XftColorFree(conn.display, conn.visual, conn.colormap, made[i]);
    if (box.draw) XftDrawDestroy(box.draw);
    if (box.core_gc) XFreeGC(conn.display, box.core_gc);
    if (box.font.xft) XftFontClose(conn.display, box.font.xft);
    if (box.font.core) XFreeFont(conn.display, box.font.core);
    if (!connected()) return;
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
    while (drain(box) && !box.state.done) wait_for_input(-1);
    if (!box.state.done) return false;
    // The box goes at once; a copy still on the clipboard goes to the
    // clipboard manager before the window that owns it.
    XUnmapWindow(conn.display, box.window);
    clipboard_hand_over(box.last_input);
    return true;
}

}  // namespace

bool show_message(const char* title, const char* text) {
    if (!connected()) return false;
    Box box;
    box.title = title;
    const bool shown = run_box(box, text);
    destroy(box);
    return shown;
}

}  // namespace x11
