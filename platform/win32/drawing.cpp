// Drawing contexts and boxes, straight on the window with GDI. A context is
// the window's DC with the stock black pen and brush selected; a box of any
// other colour gets a pen and brush of its own for the one Rectangle call.
#include <windows.h>

#include <cstdio>

#include "backend.h"

namespace win32 {

namespace {

// The colour the context's own pen and brush draw in.
constexpr std::uint32_t front_colour = 0x000000u;

struct Context {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous_pen = nullptr;
    HGDIOBJ previous_brush = nullptr;
};

Context context;

}  // namespace

void end_drawing_on(HWND window) {
    if (context.window == window) end_drawing();
}

void begin_drawing(int number) {
    end_drawing();
    const WindowSlot* slot = open_slot(number);
    if (!slot) return;  // no window: an empty context, every box draws nothing
    const HDC dc = GetDC(slot->handle);
    if (!dc) {
        char text[400];
        describe_failed_call("GetDC", GetLastError(), text);
        char why[440];
        std::snprintf(why, sizeof why, "the window gave no device context: %s", text);
        record_failure(why);
        return;
    }
    context.window = slot->handle;
    context.dc = dc;
    context.previous_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    context.previous_brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
}

// Rectangle draws its outline with the 1-pixel pen inside the corners it is
// given and leaves out the right and bottom edges, so with the outline and
// interior in one colour it covers [x, x + width) x [y, y + height).
void fill_box(int x, int y, int width, int height, std::uint32_t colour) {
    const HDC dc = context.dc;
    if (!dc) return;
    const COLORREF rgb = static_cast<COLORREF>(colour);
    if (width == 1 && height == 1) {
        if (!SetPixelV(dc, x, y, rgb)) record_failed_call("SetPixelV");
        return;
    }
    if (colour == front_colour) {
        if (!Rectangle(dc, x, y, x + width, y + height)) record_failed_call("Rectangle");
        return;
    }
    const HPEN pen = CreatePen(PS_SOLID, 1, rgb);
    const HBRUSH brush = CreateSolidBrush(rgb);
    if (!pen) record_failed_call("CreatePen");
    if (!brush) record_failed_call("CreateSolidBrush");
    const HGDIOBJ context_pen = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
    const HGDIOBJ context_brush =
        SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(BLACK_BRUSH));
    if (!Rectangle(dc, x, y, x + width, y + height)) record_failed_call("Rectangle");
    SelectObject(dc, context_pen);
    SelectObject(dc, context_brush);
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);
}

// GDI has drawn the box on the window before its call returned: a frame
// with a context is handed over.
bool end_drawing() {
    if (!context.dc) return false;
    SelectObject(context.dc, context.previous_pen);
    SelectObject(context.dc, context.previous_brush);
    if (!ReleaseDC(context.window, context.dc)) record_failed_call("ReleaseDC");
    context = Context{};
    return true;
}

}  // namespace win32
