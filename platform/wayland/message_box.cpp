// The modal result box as a second xdg_toplevel, drawn with cairo (text
// through fontconfig and FreeType) into one shm buffer at the output's
// scale: a text area, a band with one OK button, Ctrl+C to copy it all.
// Its sizes, words and input rules are the shared ones of
// platform/shared/message_box_layout.h, message_box_text.h and message_box_input.h;
// this file measures, draws and talks to the compositor. Steps as in the X11
// box: lay out, create, wait for the first configure, loop, destroy; destroy
// always runs and frees what was made.
//
// Where the compositor offers xdg-decoration, the box asks for server-side
// decorations, so the compositor draws its title bar; where it does not
// (weston), the box draws a plain title bar of its own.
#include <cairo.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "backend.h"
#include "clipboard.h"
#include "input.h"
#include "platform/shared/message_box_input.h"
#include "platform/shared/message_box_layout.h"
#include "platform/shared/message_box_text.h"
#include "platform/window_system.h"
#include "platform/shared/text_encoding.h"

namespace wayland {

namespace {

namespace mb = message_box;

const char* const font_family = "sans-serif";
// The layout is in surface coordinates, at the 96 dpi of scale 1; the
// buffer holds it at the output's scale.
constexpr double layout_dpi = mb::default_dpi;
// The title bar the box draws itself where the compositor draws none.
constexpr int own_title_bar_height = 24;
constexpr int own_title_x = 8;
// How long a compositor may take to configure the box before the result
// is written to standard error instead.
constexpr int configure_timeout_ms = 5000;
// The box's loop wakes this often to notice a lost connection.
constexpr int loop_wake_ms = 1000;

// evdev's left button.
constexpr std::uint32_t left_button = 0x110;

struct Rgb {
    double r, g, b;
};
constexpr Rgb rgb(std::uint32_t colour) {
    return Rgb{(colour & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0, ((colour >> 16) & 0xff) / 255.0};
}
constexpr Rgb text_colour = rgb(0x000000), text_area = rgb(0xffffff), band = rgb(button_face),
              button_colour = rgb(0xe1e1e1), button_pressed = rgb(0xf7e4cc), default_border = rgb(0xd77800),
              title_bar = rgb(0xd0d0d0);

struct Box final : InputListener {
    const char* title = nullptr;
    std::vector<std::string> lines;
    int scale = 1;
    bool own_title_bar = false;
    int title_height = 0;  // of our own title bar, 0 under the compositor's
    int width = 0, height = 0;  // the surface, title bar included
    mb::Layout layout;
    mb::State state;
    wl_surface* box_surface = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    Buffer buffer;
    bool configured = false;
    bool attached = false;

    void key(std::uint32_t serial, std::uint32_t key, std::uint32_t keysym, bool pressed, bool control) override;
    void pointer_button(std::uint32_t button, bool pressed, double x, double y) override;
    void pointer_motion(double x, double y) override;
    wl_surface* surface() const override { return box_surface; }
};

void set_font(cairo_t* cr, bool bold, double points) {
    cairo_select_font_face(cr, font_family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, mb::font_pixels(points, layout_dpi));
}

// cairo takes UTF-8; the box's texts are Latin-1, as everywhere in the run.
int text_width(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, utf8_from_latin1(text.c_str()).c_str(), &extents);
    return static_cast<int>(std::ceil(extents.x_advance));
}

// Measures with a scratch surface, then takes the shared layout.
void lay_out(Box& box, const char* text) {
    box.lines = mb::split_lines(text);
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    mb::Measured m;
    set_font(cr, true, mb::title_points);
    m.title_width = text_width(cr, box.title);
    set_font(cr, false, mb::text_points);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    m.ascent = static_cast<int>(std::ceil(font.ascent));
    m.descent = static_cast<int>(std::ceil(font.descent));
    for (const std::string& l : box.lines) m.widest_line = std::max(m.widest_line, text_width(cr, l));
    m.line_count = static_cast<int>(box.lines.size());
    m.label_width = text_width(cr, mb::button_label);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);

    box.layout = mb::lay_out(m, layout_dpi);
    box.state = mb::initial_state(box.layout);
    box.title_height = box.own_title_bar ? own_title_bar_height : 0;
    box.width = box.layout.width;
    box.height = box.title_height + box.layout.height;
}

void fill(cairo_t* cr, const Rgb& c, const Rect& r) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
}

void draw_text(cairo_t* cr, const std::string& text, double x, double baseline) {
    cairo_set_source_rgb(cr, text_colour.r, text_colour.g, text_colour.b);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, utf8_from_latin1(text.c_str()).c_str());
}

// Draws the whole box into its buffer and shows it.
void paint(Box& box) {
    if (!connected() || !box.buffer.buffer) return;
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(box.buffer.pixels), CAIRO_FORMAT_RGB24, box.buffer.width,
        box.buffer.height, box.buffer.stride);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, box.scale, box.scale);
    const mb::Layout& l = box.layout;
    if (box.own_title_bar) {
        fill(cr, title_bar, Rect{0, 0, box.width, box.title_height});
        set_font(cr, true, mb::title_points);
        cairo_font_extents_t font;
        cairo_font_extents(cr, &font);
        draw_text(cr, box.title, own_title_x, (box.title_height + font.ascent - font.descent) / 2);
    }
    // Below our own title bar, the box proper.
    cairo_translate(cr, 0, box.title_height);
    set_font(cr, false, mb::text_points);
    fill(cr, text_area, l.text_area);
    fill(cr, band, l.band);
    int baseline = l.first_baseline;
    for (const std::string& line : box.lines) {
        draw_text(cr, line, l.text_x, baseline);
        baseline += l.line_advance;
    }
    // The only button is the default one and has the focus: a doubled
    // accent border marks both.
    const Rect& b = l.button;
    fill(cr, default_border, b);
    fill(cr, mb::drawn_pressed(box.state) ? button_pressed : button_colour,
         Rect{b.x + l.border, b.y + l.border, b.width - 2 * l.border, b.height - 2 * l.border});
    draw_text(cr, mb::button_label, l.label_x, l.label_baseline);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    // Cairo leaves the X byte of RGB24 undefined; the format wants it set.
    for (std::size_t i = 0; i < box.buffer.size / 4; ++i) box.buffer.pixels[i] |= 0xff000000u;

    wl_surface_attach(box.box_surface, box.buffer.buffer, 0, 0);
    wl_surface_damage_buffer(box.box_surface, 0, 0, box.buffer.width, box.buffer.height);
    wl_surface_commit(box.box_surface);
    box.attached = true;
    flush();
}

void Box::key(std::uint32_t serial, std::uint32_t code, std::uint32_t sym, bool pressed, bool control) {
    mb::KeyInput input;
    input.press = pressed;
    input.code = code;
    input.key = mb::key_from_keysym(sym);
    input.control = control;
    if (mb::on_key(state, input).copy) clipboard_take(serial, mb::copy_text(title, lines));
}

// Surface coordinates to the layout's, below our own title bar.
void on_pointer(Box& box, mb::PointerKind kind, int button, double x, double y) {
    const mb::PointerInput input{kind, button, static_cast<int>(std::floor(x)),
                                 static_cast<int>(std::floor(y)) - box.title_height};
    if (mb::on_pointer(box.state, input).redraw) paint(box);
}

void Box::pointer_button(std::uint32_t which, bool pressed, double x, double y) {
    on_pointer(*this, pressed ? mb::PointerKind::press : mb::PointerKind::release, which == left_button ? 1 : 0,
               x, y);
}

void Box::pointer_motion(double x, double y) { on_pointer(*this, mb::PointerKind::motion, 0, x, y); }

void on_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
    Box& box = *static_cast<Box*>(data);
    xdg_surface_ack_configure(surface, serial);
    box.configured = true;
    if (box.attached) wl_surface_commit(box.box_surface);
}
const xdg_surface_listener surface_listener = {on_configure};

void on_toplevel_configure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void on_close(void* data, xdg_toplevel*) { mb::on_close_request(static_cast<Box*>(data)->state); }
// The last two events come only from xdg_wm_base 4 and 5, not bound.
const xdg_toplevel_listener toplevel_listener = {on_toplevel_configure, on_close, nullptr, nullptr};

void create(Box& box) {
    box.box_surface = wl_compositor_create_surface(conn.compositor);
    wl_surface_set_buffer_scale(box.box_surface, box.scale);
    box.shell_surface = xdg_wm_base_get_xdg_surface(conn.wm_base, box.box_surface);
    xdg_surface_add_listener(box.shell_surface, &surface_listener, &box);
    box.toplevel = xdg_surface_get_toplevel(box.shell_surface);
    xdg_toplevel_add_listener(box.toplevel, &toplevel_listener, &box);
    xdg_toplevel_set_title(box.toplevel, utf8_from_latin1(box.title).c_str());
    xdg_toplevel_set_app_id(box.toplevel, "boxbench");
    xdg_toplevel_set_min_size(box.toplevel, box.width, box.height);
    xdg_toplevel_set_max_size(box.toplevel, box.width, box.height);
    if (conn.decorations) {
        box.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(conn.decorations, box.toplevel);
        zxdg_toplevel_decoration_v1_set_mode(box.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    wl_surface_commit(box.box_surface);
    box.buffer = create_buffer(box.width * box.scale, box.height * box.scale, to_pixel(0xffffff));
}

void destroy(Box& box) {
    set_input_listener(nullptr);
    clipboard_release();
    forget_surface(box.box_surface);
    destroy_proxy(box.decoration, zxdg_toplevel_decoration_v1_destroy);
    destroy_proxy(box.toplevel, xdg_toplevel_destroy);
    destroy_proxy(box.shell_surface, xdg_surface_destroy);
    destroy_proxy(box.box_surface, wl_surface_destroy);
    destroy_buffer(box.buffer);
    flush();
}

// Returns whether the box was seen and dismissed.
bool run_box(Box& box, const char* text) {
    if (!conn.compositor || !conn.wm_base || !conn.shm) return false;
    box.scale = output_scale();
    box.own_title_bar = !conn.decorations;
    lay_out(box, text);
    create(box);
    if (!box.buffer.buffer || !dispatch_until(box.configured, configure_timeout_ms)) return false;
    paint(box);
    set_input_listener(&box);
    while (connected() && !box.state.done) dispatch_until(box.state.done, loop_wake_ms);
    return box.state.done;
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

}  // namespace wayland
