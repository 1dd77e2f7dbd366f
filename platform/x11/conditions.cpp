// What the record says about the X server and its desktop: the server's
// process, vendor and release, whether it is Xwayland and which compositor
// runs it, Xorg's video driver, the window manager and any compositing
// manager, the screen, its refresh rate and Xft.dpi. Read once the runs
// are over, on the run's own connection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <sys/socket.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend.h"
#include "platform/shared/debian_package.h"
#include "platform/shared/linux_machine.h"

namespace x11 {

namespace {

// The window manager's check window may be stale (a window manager that
// has gone leaves its property behind), and asking after it then gives a
// BadWindow that is no failure of the run: such errors are not recorded.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// The one window a property of `on` names, or None.
Window window_property(Window on, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(conn.display, on, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1)
        found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return found;
}

// The running window manager's own name (EWMH: _NET_WM_NAME of the window
// _NET_SUPPORTING_WM_CHECK names, which names itself), or null.
Conditions window_manager_name() {
    const Window check = window_property(conn.root, conn.atoms.net_supporting_wm_check);
    if (check == None || window_property(check, conn.atoms.net_supporting_wm_check) != check) return nullptr;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Conditions name = nullptr;
    if (XGetWindowProperty(conn.display, check, conn.atoms.net_wm_name, 0, 256, False, conn.atoms.utf8_string,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        name = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return name;
}

bool compositing_manager_running() {
    const std::string selection = "_NET_WM_CM_S" + std::to_string(conn.screen);
    const Atom atom = XInternAtom(conn.display, selection.c_str(), False);
    return XGetSelectionOwner(conn.display, atom) != None;
}

// The process at the other end of a local connection: the one that made
// the listening socket. That is the X server (Xorg, Xvfb), or, for an
// Xwayland started on demand, the compositor that made its socket and
// runs it (sway, mutter, kwin_wayland). Pid 0 over TCP or where the peer
// is in another PID namespace.
struct Peer {
    pid_t pid = 0;
    Conditions name = nullptr;
};

Peer server_peer() {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(ConnectionNumber(conn.display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0)
        return {};
    std::ifstream comm("/proc/" + std::to_string(peer.pid) + "/comm");
    std::string name;
    return {peer.pid, std::getline(comm, name) && !name.empty() ? Conditions(name) : Conditions(nullptr)};
}

// Xwayland before 23.1 has no XWAYLAND extension, but names its RandR
// outputs after itself ("XWAYLAND0"), as no other server does.
bool outputs_named_xwayland() {
    int event_base, error_base;
    if (!XRRQueryExtension(conn.display, &event_base, &error_base)) return false;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(conn.display, conn.root);
    if (!resources) return false;
    bool named = false;
    for (int i = 0; i < resources->noutput && !named; ++i)
        if (XRROutputInfo* info = XRRGetOutputInfo(conn.display, resources, resources->outputs[i])) {
            named = info->name && std::string(info->name).rfind("XWAYLAND", 0) == 0;
            XRRFreeOutputInfo(info);
        }
    XRRFreeScreenResources(resources);
    return named;
}

// The video driver an Xorg server loaded (/usr/lib/xorg/modules/drivers/
// NAME_drv.so among its mappings); null where there is none (Xvfb,
// Xwayland) or its mappings are not ours to read.
Conditions video_driver(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    const std::string folder = "/modules/drivers/", suffix = "_drv.so";
    while (std::getline(maps, line)) {
        const std::size_t at = line.find(folder), end = line.rfind(suffix);
        if (at != std::string::npos && end != std::string::npos && end > at + folder.size() &&
            end + suffix.size() == line.size())
            return line.substr(at + folder.size(), end - at - folder.size());
    }
    return nullptr;
}

Conditions xft_dpi() {
    const char* value = XGetDefault(conn.display, "Xft", "dpi");
    if (!value) return nullptr;
    char* end = nullptr;
    const double dpi = std::strtod(value, &end);
    return end != value && dpi > 0 ? Conditions(dpi) : Conditions(nullptr);
}

// The refresh rate of a mode, in millihertz, from its timings; null where
// the server gives none (Xvfb's one mode has a clock and totals of 0).
Conditions mode_refresh_mhz(const XRRModeInfo& mode) {
    double lines = mode.vTotal;
    if (mode.modeFlags & RR_DoubleScan) lines *= 2;
    if (mode.modeFlags & RR_Interlace) lines /= 2;
    if (mode.dotClock == 0 || mode.hTotal == 0 || lines == 0) return nullptr;
    return std::llround(static_cast<double>(mode.dotClock) * 1000.0 / (mode.hTotal * lines));
}

// The current mode's refresh rate of the output RandR marks primary, or of
// the first output showing a mode where none is (as primary_monitor()
// takes the first monitor); null without RandR 1.3 or a mode.
Conditions refresh_mhz() {
    int event_base, error_base, major = 0, minor = 0;
    if (!XRRQueryExtension(conn.display, &event_base, &error_base) ||
        !XRRQueryVersion(conn.display, &major, &minor) || major * 100 + minor < 103)
        return nullptr;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(conn.display, conn.root);
    if (!resources) return nullptr;
    std::vector<RROutput> outputs;
    if (const RROutput primary = XRRGetOutputPrimary(conn.display, conn.root)) outputs.push_back(primary);
    outputs.insert(outputs.end(), resources->outputs, resources->outputs + resources->noutput);
    Conditions found = nullptr;
    for (const RROutput output : outputs) {
        XRROutputInfo* info = XRRGetOutputInfo(conn.display, resources, output);
        RRMode mode = None;
        if (info && info->crtc) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(conn.display, resources, info->crtc)) {
                mode = crtc->mode;
                XRRFreeCrtcInfo(crtc);
            }
        }
        if (info) XRRFreeOutputInfo(info);
        for (int m = 0; mode != None && m < resources->nmode; ++m)
            if (resources->modes[m].id == mode) found = mode_refresh_mhz(resources->modes[m]);
        if (mode != None) break;
    }
    XRRFreeScreenResources(resources);
    return found;
}

}  // namespace

void read_conditions(Conditions& window_system, Conditions& machine) {
    read_linux_machine(machine);
    window_system["display"] = conn.display ? Conditions(DisplayString(conn.display)) : Conditions(nullptr);
    for (const char* field : {"server_process", "server_vendor", "server_release", "xwayland", "compositor",
                              "compositor_version", "driver", "window_manager", "compositing_manager", "screen",
                              "refresh_mhz", "xft_dpi"})
        window_system[field] = nullptr;
    if (!connected()) return;

    XSync(conn.display, False);
    const auto recording = XSetErrorHandler(ignore_error);
    const Peer peer = server_peer();
    window_system["server_process"] = peer.name;
    window_system["server_vendor"] = ServerVendor(conn.display);
    window_system["server_release"] = VendorRelease(conn.display);
    int opcode, event, error;
    const bool xwayland =
        XQueryExtension(conn.display, "XWAYLAND", &opcode, &event, &error) == True || outputs_named_xwayland();
    window_system["xwayland"] = xwayland;
    if (xwayland && peer.name.is_string() && peer.name != "Xwayland") {
        const std::string name = peer.name.get<std::string>();
        window_system["compositor"] = name;
        const auto version = package_version_of_process(peer.pid, name);
        window_system["compositor_version"] = version ? Conditions(*version) : Conditions(nullptr);
    }
    if (peer.pid > 0) window_system["driver"] = video_driver(peer.pid);
    window_system["window_manager"] = window_manager_name();
    window_system["compositing_manager"] = compositing_manager_running();
    window_system["screen"] = {{"width", DisplayWidth(conn.display, conn.screen)},
                               {"height", DisplayHeight(conn.display, conn.screen)},
                               {"depth", DefaultDepth(conn.display, conn.screen)}};
    window_system["refresh_mhz"] = refresh_mhz();
    window_system["xft_dpi"] = xft_dpi();
    XSync(conn.display, False);
    XSetErrorHandler(recording);
}

}  // namespace x11
