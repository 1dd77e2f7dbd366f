// The primary monitor (see monitor.h): the one XRandR marks primary.
#include "monitor.h"

#include <X11/extensions/Xrandr.h>

#include "backend.h"

namespace x11 {

Rect primary_monitor() {
    Rect whole{0, 0, DisplayWidth(conn.display, conn.screen), DisplayHeight(conn.display, conn.screen)};
    int event_base, error_base, major = 0, minor = 0;
    if (!XRRQueryExtension(conn.display, &event_base, &error_base) ||
        !XRRQueryVersion(conn.display, &major, &minor) || major * 100 + minor < 105)
        return whole;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(conn.display, conn.root, True, &count);
    if (!monitors) return whole;
    // Without a monitor marked primary the first one stands in: the server
    // lists the primary output's monitor first when there is one.
    int chosen = count > 0 ? 0 : -1;
    for (int i = 0; i < count; ++i)
        if (monitors[i].primary) chosen = i;
    Rect found = whole;
    if (chosen >= 0) found = Rect{monitors[chosen].x, monitors[chosen].y, monitors[chosen].width, monitors[chosen].height};
    XRRFreeMonitors(monitors);
    return found;
}

}  // namespace x11
