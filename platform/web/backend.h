// State shared by the files of the web backend. The program is WebAssembly
// in a page (boxbench.html); a window is a <canvas> on that page, drawn
// through its 2D context. Start reading at window_system.h (the table of
// operations), then process.cpp (console, end), window.cpp, drawing.cpp,
// ticks.cpp and message_box.cpp.
//
// The JavaScript each file needs sits beside the C++ that calls it, in
// EM_JS functions. What they share lives on the module object: `windows`
// (number -> { canvas, context }) and `drawing`, the context of the
// drawing context that is open.
#pragma once

#include "window_system.h"

namespace web {

// Whether window `number` is open with a context that draws.
bool window_open(int number);

// Makes what the boxes need on the JavaScript side, once a window is open.
void prepare_drawing();

// Ends the drawing context if it is on window `number`, which is about to go.
void end_drawing_on(int number);

// Starts noting whether the page is ever hidden, for the record
// (conditions.cpp).
void watch_visibility();

}  // namespace web
