// What a record reads of a window manager, and nothing else: the root's
// _NET_SUPPORTING_WM_CHECK naming a window, and that window's _NET_WM_NAME.
//   wm_check NAME            a window manager called NAME, announced as EWMH
//                            asks: its check window names itself too
//   wm_check --one-way NAME  the root names a window called NAME that does
//                            not name itself, as after a window manager
//                            that went and an ordinary window that came:
//                            by EWMH no window manager runs
// NAME goes to the property byte for byte, whatever its bytes. It manages
// no window (they map as on a bare server); "announced" on standard output
// says the properties are set, and it stays until killed: they go with its
// connection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool one_way = argc == 3 && std::strcmp(argv[1], "--one-way") == 0;
    if (argc != 2 && !one_way) {
        std::fputs("usage: wm_check [--one-way] NAME\n", stderr);
        return 2;
    }
    const char* name = argv[argc - 1];
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window window = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name), static_cast<int>(std::strlen(name)));
    if (!one_way)
        XChangeProperty(display, window, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&window), 1);
    XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
    XSync(display, False);
    std::puts("announced");
    std::fflush(stdout);
    for (;;) pause();
}
