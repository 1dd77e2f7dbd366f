// Numbered windows: each is a <canvas> on the page, centred in the
// viewport, with its 2D context; and the non-waiting event dispatch.
#include <emscripten.h>

#include "backend.h"
#include "platform/shared/event_queue.h"

namespace web {

namespace {

// How long open_window waits for the browser to show the canvas once. A
// page in a tab nobody looks at is never painted; the run goes on without.
constexpr int shown_timeout_ms = 3000;

bool open_windows[max_windows];

// What web_open_canvas found.
enum CanvasState : int { canvas_drawable = 0, canvas_without_context = 1, canvas_unreadable = 2 };

// The canvas is width x height, clamped to the viewport, centred in it with
// the halves truncated, in the button-face colour; input on it becomes
// events of the layer's queue. The read-back proves the pixels are the
// canvas's own: some browsers (or their privacy settings) refuse it or
// answer with noise, and then no reading of the clock could wait for the
// drawing.
EM_JS(int, web_open_canvas, (int number, int width, int height, const char* title), {
    document.title = UTF8ToString(title);
    const w = Math.min(width, window.innerWidth), h = Math.min(height, window.innerHeight);
    const canvas = document.createElement("canvas");
    canvas.id = "window-" + number;
    canvas.width = w;
    canvas.height = h;
    canvas.style.cssText = "position: fixed; display: block; width: " + w + "px; height: " + h + "px; left: " +
                           Math.trunc((window.innerWidth - w) / 2) + "px; top: " +
                           Math.trunc((window.innerHeight - h) / 2) + "px";
    let context = null;
    try {
        context = canvas.getContext("2d", {alpha: false});
    } catch (e) {
    }
    if (!context) return 1;
    document.body.appendChild(canvas);
    context.fillStyle = "#f0f0f0";
    context.fillRect(0, 0, w, h);
    let pixel = null;
    try {
        pixel = context.getImageData(0, 0, 1, 1).data;
    } catch (e) {
    }
    if (!pixel || pixel[0] != 240 || pixel[1] != 240 || pixel[2] != 240) {
        canvas.remove();
        return 2;
    }
    const input = () => _web_queue_event(2);
    for (const type of ["pointerdown", "pointerup", "pointermove", "wheel"]) canvas.addEventListener(type, input);
    Module.windows = Module.windows || [];
    Module.windows[number] = {canvas: canvas, context: context, input: input};
    return 0;
});

// Two animation frames: the first runs before the paint that shows the
// canvas as it is, the second after it. A hidden page gets none, and does
// not wait when it knows it is hidden.
EM_ASYNC_JS(int, web_wait_until_shown, (int timeout_ms), {
    if (document.hidden) return 0;
    return await new Promise(resolve => {
        const timer = setTimeout(() => resolve(0), timeout_ms);
        requestAnimationFrame(() => requestAnimationFrame(() => {
            clearTimeout(timer);
            resolve(1);
        }));
    });
});

EM_JS(void, web_remove_canvas, (int number), {
    const slot = Module.windows[number];
    for (const type of ["pointerdown", "pointerup", "pointermove", "wheel"])
        slot.canvas.removeEventListener(type, slot.input);
    slot.canvas.remove();
    Module.windows[number] = null;
});

}  // namespace

bool window_open(int number) { return number >= 0 && number < max_windows && open_windows[number]; }

void open_window(int number, int, int, int width, int height, const char* title, WindowStyle) {
    if (number < 0 || number >= max_windows) return;
    close_window(number);
    switch (web_open_canvas(number, width, height, title)) {
        case canvas_drawable:
            open_windows[number] = true;
            prepare_drawing();
            web_wait_until_shown(shown_timeout_ms);
            return;
        case canvas_without_context:
            record_failure("the browser gives the canvas no 2D context");
            return;
        default:
            record_failure("the browser does not let the page read the canvas back, so no reading of the "
                           "clock can wait for the drawing");
            return;
    }
}

// The page is painted only between tasks, and the frames are one task: the
// boxes reach the screen once they are done. The last frame is shown once
// before the window goes, as it would have stayed on screen elsewhere.
void close_window(int number) {
    if (!window_open(number)) return;
    end_drawing_on(number);
    web_wait_until_shown(shown_timeout_ms);
    web_remove_canvas(number);
    open_windows[number] = false;
}

// The browser hands a page its events between tasks, and the frames are
// one task: what the page's listeners queued before it is all there is.
int dispatch_event() {
    int queued;
    if (take_queued_event(queued)) return queued;
    return event_none;
}

}  // namespace web

// A key or a click on a window while the page can take it: one event of
// the layer's queue. While the frames run, the page takes nothing: the
// browser holds its input until they are done.
extern "C" EMSCRIPTEN_KEEPALIVE void web_queue_event(int event) { queue_event(event); }
