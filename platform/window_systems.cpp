// The choice of the Linux binary between its two window systems (see
// window_systems.h).
#include "platform/window_systems.h"

#if !defined(BOXBENCH_ONE_WINDOW_SYSTEM)
#include "platform/wayland/window_system.h"
#include "platform/x11/window_system.h"

const WindowSystem& choose_window_system() {
    return wayland::connect_to_compositor() ? wayland::window_system : x11::window_system;
}
#endif
