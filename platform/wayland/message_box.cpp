// The modal result box as a second xdg_toplevel, drawn with cairo (text
// through fontconfig and FreeType) into one shm buffer at the output's
// scale: a text area, a band with one OK button, Ctrl+C to copy it all.
// Steps as in the X11 box: lay out, create, wait for the first configure,
// loop, destroy; destroy always runs and frees what was made.
//
// Where the compositor offers xdg-decoration, the box asks for server-side
// decorations, so the compositor draws its title bar; where it does not
// (weston), the box draws a plain title bar of its own.
#include <cairo.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "backend.h"
#include "platform/platform.h"

namespace wayland {

namespace {

const char* const font_family = "sans-serif";
constexpr double font_size = 12;  // pixels at scale 1
constexpr int text_padding_x = 24;
constexpr int text_padding_top = 24;
constexpr int text_padding_bottom = 24;
constexpr int band_padding = 11;
constexpr int min_button_width = 88;
constexpr int button_height = 26;
constexpr int button_text_padding = 16;
constexpr int min_dialog_width = 200;
// Room beside the title for a title bar's buttons.
constexpr int title_bar_allowance = 120;
constexpr int own_title_bar_height = 24;
// How long a compositor may take to configure the box before the result
// is written to standard error instead.
constexpr int configure_timeout_ms = 5000;
// The box's loop wakes this often to notice a lost connection.
constexpr int loop_wake_ms = 1000;

// evdev's left button.
constexpr std::uint32_t left_button = 0x110;

const char* const button_label = "OK";
const char* const copy_rule = "---------------------------\n";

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
    int width = 0, height = 0, text_height = 0;
    double ascent = 0, descent = 0;
    Rect button{};
    wl_surface* box_surface = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    Buffer buffer;
    bool configured = false;
    bool attached = false;
    bool pointer_over_button = false;
    bool button_down = false;
    bool done = false;
    bool pressed_keys[256] = {};

    void key(std::uint32_t serial, std::uint32_t key, std::uint32_t keysym, bool pressed, bool control) override;
    void pointer_button(std::uint32_t button, bool pressed, double x, double y) override;
    void pointer_motion(double x, double y) override;
    wl_surface* surface() const override { return box_surface; }
};

void set_font(cairo_t* cr) {
    cairo_select_font_face(cr, font_family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font_size);
}

double text_width(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// Measures with a scratch surface: the layout is in surface coordinates,
// the buffer then holds it at the output's scale.
void lay_out(Box& box, const char* text) {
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
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    set_font(cr);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    box.ascent = std::ceil(font.ascent);
    box.descent = std::ceil(font.descent);
    int widest = 0;
    for (const std::string& l : box.lines) widest = std::max(widest, static_cast<int>(std::ceil(text_width(cr, l))));
    const int button_width = std::max(
        min_button_width, static_cast<int>(std::ceil(text_width(cr, button_label))) + 2 * button_text_padding);
    const int title_width = static_cast<int>(std::ceil(text_width(cr, box.title)));
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);

    const int line_height = static_cast<int>(box.ascent + box.descent);
    box.title_height = box.own_title_bar ? own_title_bar_height : 0;
    box.text_height = box.title_height + text_padding_top + line_height * static_cast<int>(box.lines.size()) +
                      text_padding_bottom;
    box.width = std::max({min_dialog_width, widest + 2 * text_padding_x, button_width + 2 * band_padding,
                          title_width + title_bar_allowance});
    box.height = box.text_height + button_height + 2 * band_padding;
    box.button = Rect{box.width - band_padding - button_width, box.text_height + band_padding, button_width,
                      button_height};
}

void fill(cairo_t* cr, const Rgb& c, double x, double y, double w, double h) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void draw_text(cairo_t* cr, const std::string& text, double x, double baseline) {
    cairo_set_source_rgb(cr, text_colour.r, text_colour.g, text_colour.b);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, text.c_str());
}

// Draws the whole box into its buffer and shows it.
void paint(Box& box) {
    if (!connected() || !box.buffer.buffer) return;
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(box.buffer.pixels), CAIRO_FORMAT_RGB24, box.buffer.width,
        box.buffer.height, box.buffer.stride);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, box.scale, box.scale);
    set_font(cr);
    if (box.own_title_bar) {
        fill(cr, title_bar, 0, 0, box.width, box.title_height);
        draw_text(cr, box.title, 8, (box.title_height + box.ascent - box.descent) / 2);
    }
    fill(cr, text_area, 0, box.title_height, box.width, box.text_height - box.title_height);
    fill(cr, band, 0, box.text_height, box.width, box.height - box.text_height);
    double baseline = box.title_height + text_padding_top + box.ascent;
    for (const std::string& line : box.lines) {
        draw_text(cr, line, text_padding_x, baseline);
        baseline += box.ascent + box.descent;
    }
    // The only button is the default one and has the focus: a doubled
    // accent border marks both.
    const Rect& b = box.button;
    fill(cr, default_border, b.x, b.y, b.width, b.height);
    fill(cr, box.button_down ? button_pressed : button_colour, b.x + 2, b.y + 2, b.width - 4, b.height - 4);
    draw_text(cr, button_label, b.x + (b.width - text_width(cr, button_label)) / 2,
              b.y + (b.height + box.ascent - box.descent) / 2);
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

bool inside(const Rect& r, double x, double y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }

std::string copy_text(const Box& box) {
    std::string copy = copy_rule;
    copy += box.title;
    copy += '\n';
    copy += copy_rule;
    for (const std::string& line : box.lines) copy += line + '\n';
    copy += copy_rule;
    copy += button_label;
    copy += '\n';
    copy += copy_rule;
    return copy;
}

void Box::key(std::uint32_t serial, std::uint32_t code, std::uint32_t sym, bool pressed, bool control) {
    bool& seen = pressed_keys[code & 0xff];
    if (pressed) {
        seen = true;
        if (control && (sym == XKB_KEY_c || sym == XKB_KEY_C || sym == XKB_KEY_Insert))
            clipboard_take(serial, copy_text(*this));
        return;
    }
    // A key acts on its release, and only if the box saw it go down: the
    // key still held from before the box opened does not dismiss it.
    if (!seen) return;
    seen = false;
    if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter || sym == XKB_KEY_space || sym == XKB_KEY_Escape)
        done = true;
}

// A click counts only when released over the button it pressed.
void Box::pointer_button(std::uint32_t which, bool pressed, double x, double y) {
    if (which != left_button) return;
    if (pressed) {
        if (!inside(button, x, y)) return;
        button_down = true;
        paint(*this);
        return;
    }
    if (!button_down) return;
    button_down = false;
    paint(*this);
    if (inside(button, x, y)) done = true;
}

void Box::pointer_motion(double, double) {}

void on_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
    Box& box = *static_cast<Box*>(data);
    xdg_surface_ack_configure(surface, serial);
    box.configured = true;
    if (box.attached) wl_surface_commit(box.box_surface);
}
const xdg_surface_listener surface_listener = {on_configure};

void on_toplevel_configure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void on_close(void* data, xdg_toplevel*) { static_cast<Box*>(data)->done = true; }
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
    if (connected()) {
        if (box.decoration) zxdg_toplevel_decoration_v1_destroy(box.decoration);
        if (box.toplevel) xdg_toplevel_destroy(box.toplevel);
        if (box.shell_surface) xdg_surface_destroy(box.shell_surface);
        if (box.box_surface) wl_surface_destroy(box.box_surface);
    }
    destroy_buffer(box.buffer);
    flush();
}

// Returns whether the box was seen and dismissed.
bool run_box(Box& box, const char* text) {
    if (!conn.compositor || !conn.wm_base || !conn.shm) return false;
    box.scale = conn.output_scale;
    box.own_title_bar = !conn.decorations;
    lay_out(box, text);
    create(box);
    if (!box.buffer.buffer || !dispatch_until(box.configured, configure_timeout_ms)) return false;
    paint(box);
    set_input_listener(&box);
    while (connected() && !box.done) dispatch_until(box.done, loop_wake_ms);
    return box.done;
}

}  // namespace

}  // namespace wayland

using namespace wayland;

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
