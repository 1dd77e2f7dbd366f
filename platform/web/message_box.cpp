// The modal result box: a native <dialog>, so the browser gives it the top
// layer, modality and the focus. Its sizes, copy text and input rules are
// the shared ones (platform/shared/message_box_layout.h, message_box_text.h and
// message_box_input.h), at the density of the
// browser's devicePixelRatio; this file measures, builds the dialog and
// passes it the page's keys and pointer. Steps: lay out, show, wait until
// dismissed, remove.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backend.h"
#include "platform/shared/message_box_input.h"
#include "platform/shared/message_box_layout.h"
#include "platform/shared/message_box_text.h"
#include "platform/shared/text_encoding.h"

namespace {

namespace mb = message_box;

// A page has no window manager to draw a title bar: the box draws its own,
// as the Wayland box does where the compositor draws none.
constexpr int title_bar_height = 24;
constexpr int title_x = 8;

struct Box {
    const char* title = nullptr;
    std::vector<std::string> lines;
    double dpi = mb::default_dpi;
    int ascent = 0;  // of the text font: a line's top is this far above its baseline
    mb::Layout layout;
    mb::State state;
};

Box* shown_box = nullptr;

EM_JS(double, web_device_pixel_ratio, (), { return window.devicePixelRatio || 1; });

// Whether the page can measure text: the box is laid out with a canvas's
// measureText, and a browser that gives canvases no 2D context gives none
// for that either.
EM_JS(int, web_can_measure, (), {
    try {
        Module.measure = Module.measure || document.createElement("canvas").getContext("2d");
    } catch (e) {
    }
    return Module.measure ? 1 : 0;
});

// Pixels of `text` in sans-serif of `pixels`, bold or not, as the dialog
// shows it: the same face and size in a canvas's measureText.
EM_JS(int, web_text_width, (const char* text, double pixels, int bold), {
    Module.measure = Module.measure || document.createElement("canvas").getContext("2d");
    Module.measure.font = (bold ? "bold " : "") + pixels + "px sans-serif";
    return Math.ceil(Module.measure.measureText(UTF8ToString(text)).width);
});

// The font's ascent (part 0) or descent (part 1), the same for every text.
EM_JS(int, web_font_extent, (double pixels, int part), {
    Module.measure = Module.measure || document.createElement("canvas").getContext("2d");
    Module.measure.font = pixels + "px sans-serif";
    const metrics = Module.measure.measureText("OK");
    return Math.ceil(part == 0 ? metrics.fontBoundingBoxAscent : metrics.fontBoundingBoxDescent);
});

// Builds the dialog from the layout (`l`: width, height, then the text
// area, the band and the button as x, y, width, height, then border,
// text_x, first_baseline, line_advance, label_x, label_baseline, title bar
// height, title_x, ascent) in device pixels, shown at `ratio` of them to a
// CSS pixel, and shows it modal. Keys and the pointer go to the exported
// functions below; what they answer redraws the button, copies, or ends
// the box. Input made before the box was up (keys typed during the run,
// held by the browser until the frames were done) is not the box's.
EM_JS(void, web_show_box, (const char* title, const char* text, const char* copy, const int* l, double ratio,
                           double text_pixels, double title_pixels), {
    const at = i => HEAP32[(l >> 2) + i];
    const css = v => (v / ratio) + "px";
    const place = (element, i) => {
        element.style.left = css(at(i));
        element.style.top = css(at(i + 1));
        element.style.width = css(at(i + 2));
        element.style.height = css(at(i + 3));
    };
    const make = (tag, className, parent) => {
        const element = document.createElement(tag);
        element.className = className;
        parent.appendChild(element);
        return element;
    };
    const [width, height, border, textX, firstBaseline, lineAdvance, labelX, labelBaseline, titleHeight, titleX,
           ascent] = [0, 1, 14, 15, 16, 17, 18, 19, 20, 21, 22].map(at);

    const dialog = make("dialog", "box", document.body);
    dialog.setAttribute("aria-labelledby", "box-title");
    const titleBar = make("div", "box-title", dialog);
    titleBar.id = "box-title";
    titleBar.textContent = UTF8ToString(title);
    titleBar.style.cssText = "height: " + css(titleHeight) + "; line-height: " + css(titleHeight) +
                             "; padding-left: " + css(titleX) + "; font-size: " + css(title_pixels);
    const client = make("div", "box-client", dialog);
    client.style.width = css(width);
    client.style.height = css(height);
    client.style.fontSize = css(text_pixels);
    place(make("div", "box-text-area", client), 2);
    place(make("div", "box-band", client), 6);
    // Each line's box is exactly the font's height, so its baseline is
    // `ascent` below its top.
    UTF8ToString(text).split("\n").forEach((line, i) => {
        const element = make("div", "box-line", client);
        element.textContent = line;
        element.style.left = css(textX);
        element.style.top = css(firstBaseline + i * lineAdvance - ascent);
        element.style.lineHeight = css(lineAdvance);
    });
    const button = make("button", "box-button", client);
    place(button, 10);
    button.style.borderWidth = css(border);
    const label = make("span", "box-label", button);
    label.textContent = "OK";
    label.style.left = css(labelX - at(10) - border);
    label.style.top = css(labelBaseline - ascent - at(11) - border);
    label.style.lineHeight = css(lineAdvance);

    const copyText = UTF8ToString(copy);
    const shownAt = performance.now();
    const codes = Module.keyCodes = Module.keyCodes || new Map();
    const keysyms = {Enter: 0xff0d, " ": 0x20, Escape: 0xff1b, c: 0x63, C: 0x43, Insert: 0xff63};
    let finished;
    Module.boxDone = new Promise(resolve => finished = resolve);

    const act = outcome => {
        if (outcome & 1) button.classList.toggle("pressed", (outcome & 8) != 0);
        if (outcome & 2) copyToClipboard(copyText);
        if (outcome & 4) {
            dialog.close();
            dialog.remove();
            finished();
        }
    };
    const onKey = event => {
        event.preventDefault();
        if (event.timeStamp < shownAt) return;
        if (!codes.has(event.code)) codes.set(event.code, codes.size);
        const keysym = event.code == "NumpadEnter" ? 0xff8d : (keysyms[event.key] || 0);
        act(_web_box_key(event.type == "keydown", codes.get(event.code), keysym, event.ctrlKey));
    };
    const onPointer = kind => event => {
        if (event.timeStamp < shownAt) return;
        if (kind == 0 && event.button == 0) client.setPointerCapture(event.pointerId);
        const r = client.getBoundingClientRect();
        const button = kind == 2 ? 0 : event.button == 0 ? 1 : event.button + 1;
        act(_web_box_pointer(kind, button, Math.floor((event.clientX - r.left) * ratio),
                             Math.floor((event.clientY - r.top) * ratio)));
    };
    // The clipboard's own path first: a copy event filled in while the key
    // is down, which needs no permission; the asynchronous API after it.
    const copyToClipboard = text => {
        let copied = false;
        const onCopy = event => {
            event.clipboardData.setData("text/plain", text);
            event.preventDefault();
            copied = true;
        };
        document.addEventListener("copy", onCopy);
        try {
            document.execCommand("copy");
        } catch (e) {
        }
        document.removeEventListener("copy", onCopy);
        if (!copied && navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
    };
    dialog.addEventListener("keydown", onKey);
    dialog.addEventListener("keyup", onKey);
    dialog.addEventListener("keypress", event => event.preventDefault());
    client.addEventListener("pointerdown", onPointer(0));
    client.addEventListener("pointerup", onPointer(1));
    client.addEventListener("pointermove", onPointer(2));
    // Escape's key decides above; a close request from anywhere else (a
    // system's back gesture) dismisses the box like the window manager's.
    dialog.addEventListener("cancel", event => {
        event.preventDefault();
        act(_web_box_close_request());
    });
    dialog.showModal();
    button.focus();
});

EM_ASYNC_JS(void, web_wait_for_box, (), { await Module.boxDone; });

// What an input did, for web_show_box: 1 the button's look changed, 2 copy,
// 4 the box is done, 8 the button is drawn pressed.
int outcome_bits(const mb::Outcome& outcome) {
    const mb::State& s = shown_box->state;
    return (outcome.redraw ? 1 : 0) | (outcome.copy ? 2 : 0) | (s.done ? 4 : 0) | (mb::drawn_pressed(s) ? 8 : 0);
}

void lay_out(Box& box, const char* text) {
    box.dpi = mb::default_dpi * web_device_pixel_ratio();
    const double text_pixels = mb::font_pixels(mb::text_points, box.dpi);
    box.lines = mb::split_lines(text);
    mb::Measured m;
    m.ascent = web_font_extent(text_pixels, 0);
    m.descent = web_font_extent(text_pixels, 1);
    for (const std::string& line : box.lines)
        m.widest_line = std::max(m.widest_line, web_text_width(line.c_str(), text_pixels, 0));
    m.line_count = static_cast<int>(box.lines.size());
    m.label_width = web_text_width(mb::button_label, text_pixels, 0);
    m.title_width = web_text_width(box.title, mb::font_pixels(mb::title_points, box.dpi), 1);
    box.ascent = m.ascent;
    box.layout = mb::lay_out(m, box.dpi);
    box.state = mb::initial_state(box.layout);
}

void show(Box& box) {
    const mb::Layout& l = box.layout;
    const int numbers[] = {l.width,        l.height,        l.text_area.x,    l.text_area.y, l.text_area.width,
                           l.text_area.height, l.band.x,     l.band.y,         l.band.width,  l.band.height,
                           l.button.x,     l.button.y,      l.button.width,   l.button.height, l.border,
                           l.text_x,       l.first_baseline, l.line_advance,  l.label_x,     l.label_baseline,
                           mb::scaled(title_bar_height, box.dpi), mb::scaled(title_x, box.dpi), box.ascent};
    std::string text;
    for (std::size_t i = 0; i < box.lines.size(); ++i) text += (i ? "\n" : "") + box.lines[i];
    const std::string title = utf8_from_latin1(box.title);
    const std::string copy = utf8_from_latin1(mb::copy_text(box.title, box.lines).c_str());
    web_show_box(title.c_str(), utf8_from_latin1(text.c_str()).c_str(), copy.c_str(), numbers,
                 box.dpi / mb::default_dpi, mb::font_pixels(mb::text_points, mb::default_dpi),
                 mb::font_pixels(mb::title_points, mb::default_dpi));
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int web_box_key(int press, int code, int keysym, int control) {
    if (!shown_box) return 0;
    mb::KeyInput input;
    input.press = press != 0;
    input.code = static_cast<unsigned>(code);
    input.key = mb::key_from_keysym(static_cast<std::uint32_t>(keysym));
    input.control = control != 0;
    return outcome_bits(mb::on_key(shown_box->state, input));
}

EMSCRIPTEN_KEEPALIVE int web_box_pointer(int kind, int button, int x, int y) {
    if (!shown_box) return 0;
    const mb::PointerKind kinds[] = {mb::PointerKind::press, mb::PointerKind::release, mb::PointerKind::motion};
    return outcome_bits(mb::on_pointer(shown_box->state, mb::PointerInput{kinds[kind], button, x, y}));
}

EMSCRIPTEN_KEEPALIVE int web_box_close_request() {
    if (!shown_box) return 0;
    mb::on_close_request(shown_box->state);
    return outcome_bits(mb::Outcome{});
}

}  // extern "C"

namespace web {

// A box that is shown is seen: it stays until the page's visitor dismisses
// it. Where text cannot be measured there is none; the result goes to the
// console, and the page keeps the mark (end_platform).
bool show_message(const char* title, const char* text) {
    if (!web_can_measure()) return false;
    Box box;
    box.title = title;
    lay_out(box, text);
    shown_box = &box;
    show(box);
    web_wait_for_box();
    shown_box = nullptr;
    return true;
}

}  // namespace web
