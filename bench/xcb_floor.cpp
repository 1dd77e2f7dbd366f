// The X11 rows' floor: the least client of boxbench's frames, which make
// the same requests through XCB alone. Per frame it looks for an event
// only in what has already been read, sets the foreground, fills the box
// (a point for a 1 x 1 box, nothing for an empty one) and flushes:
// xcb_flush writes the frame's two requests in one writev after a poll,
// and reads from the socket only when that poll says the server has sent
// something. Those are boxbench's frames request for request and call for
// call; its window is made the same way and timed between the same
// one-pixel read-back barriers. Xlib's client of the same requests
// (xlib_floor.cpp, an extra case) reads the socket four times a frame,
// each read finding nothing: its ratio to this floor is what Xlib costs.
// Prints its rate.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "workload/ranrot.h"
#include "workload/workload.h"

namespace {

constexpr int width = workload::width;
constexpr int height = workload::height;
constexpr std::uint32_t button_face = 0xf0f0f0u;

// The pixel a TrueColor visual shows for a 0x00BBGGRR colour, each channel
// scaled to the nearest level it holds, as boxbench maps it.
struct Channel {
    int shift = 0;
    std::uint32_t levels = 0;
};

Channel channel_of(std::uint32_t mask) {
    Channel c;
    if (!mask) return c;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++c.shift;
    }
    c.levels = mask;
    return c;
}

struct PixelFormat {
    Channel red, green, blue;

    static std::uint32_t scale(const Channel& c, std::uint32_t v8) { return ((v8 * c.levels + 127u) / 255u) << c.shift; }
    std::uint32_t pixel(std::uint32_t colour) const {
        return scale(red, colour & 0xffu) | scale(green, (colour >> 8) & 0xffu) | scale(blue, (colour >> 16) & 0xffu);
    }
};

std::uint32_t monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// A reading taken only once the server has drawn everything asked before it.
std::uint32_t read_ticks(xcb_connection_t* c, xcb_window_t window) {
    std::free(xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, 1, 1, ~0u), nullptr));
    return monotonic_ms();
}

xcb_atom_t wm_protocols = XCB_ATOM_NONE;
xcb_atom_t net_wm_ping = XCB_ATOM_NONE;

// The window answers _NET_WM_PING, as boxbench's and Xlib's floor's do.
void answer_ping(xcb_connection_t* c, xcb_window_t root, xcb_generic_event_t* event) {
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return;
    auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (message->type != wm_protocols || message->data.data32[0] != net_wm_ping) return;
    message->window = root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(message));
}

void set_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int format,
                  std::uint32_t count, const void* data) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, static_cast<std::uint8_t>(format), count,
                        data);
}

// The window Xlib's floor makes, attribute for attribute and property for
// property: what XSetWMProperties writes there (names, class, client
// machine, locale, normal and window manager hints), the UTF-8 name, the
// process, the protocols and no decorations.
xcb_window_t open_window(xcb_connection_t* c, const xcb_screen_t* screen, const PixelFormat& format) {
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 6, "cursor");
    const xcb_cursor_t cursor = xcb_generate_id(c);
    constexpr std::uint16_t left_ptr = 68;  // XC_left_ptr, its mask the glyph after it
    xcb_create_glyph_cursor(c, cursor, font, font, left_ptr, left_ptr + 1, 0, 0, 0, 0xffff, 0xffff, 0xffff);
    xcb_close_font(c, font);

    const int x = (screen->width_in_pixels - width) / 2;
    const int y = (screen->height_in_pixels - height) / 2;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                 XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_EXPOSURE |
                                 XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                 XCB_EVENT_MASK_FOCUS_CHANGE;
    const std::uint32_t values[] = {format.pixel(button_face), 0, events, screen->default_colormap, cursor};
    xcb_create_window(c, screen->root_depth, window, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP | XCB_CW_CURSOR,
                      values);
    xcb_free_cursor(c, cursor);

    const char title[] = "Vindarel";
    set_property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
    set_property(c, window, XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    set_property(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                 static_cast<std::uint32_t>(std::strlen(host)), host);
    // WM_SIZE_HINTS: USPosition | PPosition | PMinSize | PMaxSize, as Xlib writes them.
    std::uint32_t size[18] = {};
    size[0] = 1u | 4u | 16u | 32u;
    size[1] = static_cast<std::uint32_t>(x);
    size[2] = static_cast<std::uint32_t>(y);
    size[3] = size[5] = size[7] = width;
    size[4] = size[6] = size[8] = height;
    set_property(c, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, size);
    // WM_HINTS: InputHint | StateHint, input, NormalState.
    const std::uint32_t hints[9] = {1u | 2u, 1, 1, 0, 0, 0, 0, 0, 0};
    set_property(c, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    const char klass[] = "boxbench\0Boxbench";
    set_property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof klass, klass);
    set_property(c, window, atom(c, "WM_LOCALE_NAME"), XCB_ATOM_STRING, 8, 1, "C");
    set_property(c, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8, sizeof title - 1, title);
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    set_property(c, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    wm_protocols = atom(c, "WM_PROTOCOLS");
    net_wm_ping = atom(c, "_NET_WM_PING");
    const xcb_atom_t protocols[] = {atom(c, "WM_DELETE_WINDOW"), net_wm_ping};
    set_property(c, window, wm_protocols, XCB_ATOM_ATOM, 32, 2, protocols);
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
    const std::uint32_t decorations[5] = {1u << 1, 0, 0, 0, 0};  // decorations: none
    set_property(c, window, motif, motif, 32, 5, decorations);

    xcb_map_window(c, window);
    return window;
}

// Where the window and the frame around it are, and whether it is viewable.
struct Placement {
    int x = 0, y = 0;
    int frame_x = 0, frame_y = 0, frame_width = 0, frame_height = 0;
    bool viewable = false;
    bool operator==(const Placement&) const = default;
};

Placement placement_of(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    Placement p;
    if (auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
        p.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
    }
    if (auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr)) {
        p.x = t->dst_x;
        p.y = t->dst_y;
        std::free(t);
    }
    xcb_window_t top = window;
    for (;;) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree) break;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        top = parent;
    }
    if (auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr)) {
        p.frame_x = g->x;
        p.frame_y = g->y;
        p.frame_width = g->width;
        p.frame_height = g->height;
        std::free(g);
    }
    return p;
}

// Blocks, for at most a few seconds, until the window is on screen and the
// window manager has stopped placing it: two readings 60 ms apart agree,
// as boxbench and Xlib's floor wait before their first reading.
bool wait_until_still(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    constexpr int timeout_ms = 3000;
    constexpr int slice_ms = 60;
    const std::uint32_t start = monotonic_ms();
    Placement before = placement_of(c, root, window);
    for (;;) {
        const std::uint32_t slice_end = monotonic_ms() + slice_ms;
        for (int left = slice_ms; left > 0; left = static_cast<int>(slice_end - monotonic_ms())) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                answer_ping(c, root, event);
                std::free(event);
            }
            xcb_flush(c);
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&fd, 1, left);
        }
        const Placement now = placement_of(c, root, window);
        if (now.viewable && now == before) return true;
        before = now;
        if (monotonic_ms() - start > timeout_ms) return false;
    }
}

}  // namespace

// Outside the anonymous namespace so that a profiler can be told to count
// this function alone: it is the timed part.
__attribute__((noinline)) void draw_frames(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_gcontext_t gc,
                                           const PixelFormat& format) {
    Ranrot generator;
    ranrot_seed(generator, workload::seed);
    for (int frame = 0; frame < workload::boxes; ++frame) {
        // Only what a flush has already read: no read of its own.
        if (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
            answer_ping(c, root, event);
            std::free(event);
        }
        const workload::Box box = workload::next_box([&](std::int32_t bound) { return ranrot_draw(generator, bound); });
        if (box.width > 0 && box.height > 0) {
            const std::uint32_t pixel = format.pixel(box.colour);
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &pixel);
            if (box.width == 1 && box.height == 1) {
                const xcb_point_t point{static_cast<std::int16_t>(box.x), static_cast<std::int16_t>(box.y)};
                xcb_poly_point(c, XCB_COORD_MODE_ORIGIN, window, gc, 1, &point);
            } else {
                const xcb_rectangle_t rectangle{static_cast<std::int16_t>(box.x), static_cast<std::int16_t>(box.y),
                                                static_cast<std::uint16_t>(box.width),
                                                static_cast<std::uint16_t>(box.height)};
                xcb_poly_fill_rectangle(c, window, gc, 1, &rectangle);
            }
        }
        xcb_flush(c);
    }
}

int main() {
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "xcb_floor: cannot open display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    const xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !visual; xcb_depth_next(&depths))
        for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) visual = v.data;
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
        std::fprintf(stderr, "xcb_floor: the default visual is not TrueColor\n");
        return 1;
    }
    const PixelFormat format{channel_of(visual->red_mask), channel_of(visual->green_mask),
                             channel_of(visual->blue_mask)};
    const xcb_window_t window = open_window(c, screen, format);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    if (!wait_until_still(c, screen->root, window)) {
        std::fprintf(stderr, "xcb_floor: the window did not reach the screen\n");
        return 1;
    }

    const std::uint32_t start = read_ticks(c, window);
    draw_frames(c, screen->root, window, gc, format);
    const std::uint32_t end = read_ticks(c, window);

    const double rate = workload::counted_frames / (static_cast<double>(end - start) / 1000.0);
    std::printf("%.1f\n", static_cast<double>(static_cast<float>(rate)));
    xcb_free_gc(c, gc);
    xcb_destroy_window(c, window);
    xcb_disconnect(c);
    return 0;
}
