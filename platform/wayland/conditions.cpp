// What the record says about the compositor: its name, from the process at
// the other end of the socket (read when the connection is made), the
// version of its Debian package, and its outputs, as the compositor has
// described them to the run's connection. Read once the runs are over.
#include <sys/socket.h>
#include <wayland-client.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "backend.h"
#include "platform/shared/debian_package.h"
#include "platform/shared/linux_machine.h"

namespace wayland {

namespace {

// How long the end waits for the compositor to send what it still owes
// (an output added just before the end describes itself after its global).
constexpr int outputs_timeout_ms = 2000;

// Processes that open the socket and leave the compositing to a child,
// by the name /proc gives them (at most 15 characters): the peer of the
// socket is then the wrapper, the compositor its child.
struct Wrapper {
    const char* comm;
    const char* note;
};
constexpr Wrapper wrappers[] = {
    {"kwin_wayland_wr", "kwin_wayland_wrapper opened the socket for kwin_wayland, the compositor"},
};

Conditions text_or_null(const std::optional<std::string>& text) {
    return text ? Conditions(*text) : Conditions(nullptr);
}
Conditions number_or_null(const std::optional<int>& number) {
    return number ? Conditions(*number) : Conditions(nullptr);
}

Conditions outputs() {
    Conditions all = Conditions::array();
    for (const Output& output : conn.outputs)
        all.push_back({{"name", text_or_null(output.name)},
                       {"make", text_or_null(output.make)},
                       {"model", text_or_null(output.model)},
                       {"width", number_or_null(output.width)},
                       {"height", number_or_null(output.height)},
                       {"refresh_mhz", number_or_null(output.refresh_mhz)},
                       {"scale", output.scale}});
    return all;
}

}  // namespace

// The compositor's process name (/proc/PID/comm of the socket's peer), or
// none with the reason where it cannot be read: a compositor in another
// PID namespace (a container, a sandbox) shows as no process, or a proxy.
CompositorProcess compositor_process() {
    CompositorProcess process;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(wl_display_get_fd(conn.display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) {
        process.note = "the socket does not name its peer's process";
        return process;
    }
    process.pid = peer.pid;
    std::ifstream comm("/proc/" + std::to_string(peer.pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name.empty()) {
        process.note = "process " + std::to_string(peer.pid) + " has no readable name";
        return process;
    }
    process.name = name;
    for (const Wrapper& wrapper : wrappers)
        if (name == wrapper.comm) process.note = wrapper.note;
    return process;
}

void read_conditions(Conditions& window_system, Conditions& machine) {
    read_linux_machine(machine);
    window_system["compositor"] = text_or_null(conn.compositor_process.name);
    // The compositor says its version to no client; Debian's package
    // database says which version of its program is installed.
    const CompositorProcess& process = conn.compositor_process;
    window_system["compositor_version"] =
        text_or_null(process.name ? package_version_of_process(process.pid, *process.name) : std::nullopt);
    if (!conn.compositor_process.note.empty()) window_system["compositor_note"] = conn.compositor_process.note;
    if (connected()) roundtrip(outputs_timeout_ms);
    window_system["outputs"] = outputs();
}

}  // namespace wayland
