// A window manager that maps every window asking to be mapped except
// dialogs, which it keeps off screen for ever; with `--map-nothing`, it
// keeps every window off screen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

bool is_dialog(Display* display, Window window) {
    Atom type_property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, type_property, 0, 16, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data)
        for (unsigned long i = 0; i < count; ++i) found |= reinterpret_cast<Atom*>(data)[i] == dialog;
    if (data) XFree(data);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const bool map_nothing = argc > 1 && std::strcmp(argv[1], "--map-nothing") == 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    std::puts("managing");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest && !map_nothing && !is_dialog(display, event.xmaprequest.window))
            XMapWindow(display, event.xmaprequest.window);
        if (event.type == ConfigureRequest) {
            const XConfigureRequestEvent& r = event.xconfigurerequest;
            XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
            XConfigureWindow(display, r.window, static_cast<unsigned>(r.value_mask), &changes);
        }
    }
}
