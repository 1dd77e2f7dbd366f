// What the record says about the compositor: its name, from the process at
// the other end of the socket, and its outputs. Read once the runs are
// over, on the run's own connection.
#include <sys/socket.h>
#include <wayland-client.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "backend.h"
#include "platform/linux_machine.h"

namespace wayland {

namespace {

// The compositor's process name (/proc/PID/comm of the socket's peer), or
// null with the reason where it cannot be read: a compositor in another
// PID namespace (a container, a sandbox) shows as no process, or a proxy.
void read_compositor(Conditions& window_system) {
    window_system["compositor"] = nullptr;
    if (!conn.display) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(wl_display_get_fd(conn.display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) {
        window_system["compositor_note"] = "the socket does not name its peer's process";
        return;
    }
    std::ifstream comm("/proc/" + std::to_string(peer.pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name.empty()) {
        window_system["compositor_note"] = "process " + std::to_string(peer.pid) + " has no readable name";
        return;
    }
    window_system["compositor"] = name;
}

}  // namespace

void read_conditions(Conditions& window_system, Conditions& machine) {
    read_linux_machine(machine);
    read_compositor(window_system);
    window_system["outputs"] = Conditions::array();
}

}  // namespace wayland
