// State shared by the files of the web backend. The program is WebAssembly
// in a page (boxbench.html); a window is a <canvas> on that page, drawn
// through its 2D context. Start reading at process.cpp (start, failures,
// end), then window.cpp, drawing.cpp, ticks.cpp and message_box.cpp.
//
// The JavaScript each file needs sits beside the C++ that calls it, in
// EM_JS functions. What they share lives on the module object: `windows`
// (number -> { canvas, context }) and `drawing`, the context of the
// drawing context that is open.
#pragma once

namespace web {

constexpr int max_windows = 8;

// Records that something the run relies on failed, with the browser's own
// words, to report at the end of the run; it never stops the run.
void record_failure(const char* what);

// One line on the browser's console, where a page's standard error goes.
void write_to_console(const char* line);

// Why no window could be drawn on (no 2D context, a canvas that cannot be
// read back), or null while drawing works. The result box is not shown
// then: the page says this instead, and the result goes to the console.
const char* nothing_drawn();
void set_nothing_drawn(const char* why);

// Whether window `number` is open with a context that draws.
bool window_open(int number);

// Makes what the boxes need on the JavaScript side, once a window is open.
void prepare_drawing();

// Ends the drawing context if it is on window `number`, which is about to go.
void end_drawing_on(int number);

}  // namespace web
