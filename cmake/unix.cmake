# X11 and Wayland in one binary: each backend fills its table of
# operations in its own namespace (x11::window_system,
# wayland::window_system); platform/window_systems.cpp chooses one at start.
include(cmake/x11.cmake)
include(cmake/wayland.cmake)
set(BOXBENCH_BACKENDS boxbench_wayland boxbench_x11)
