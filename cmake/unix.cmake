# X11 and Wayland in one binary: each backend fills its table of
# operations in its own namespace (x11::window_system,
# wayland::window_system); platform/window_systems.cpp chooses one at start.
# The machine's side of a record, the same under both.
add_library(boxbench_linux_machine STATIC platform/linux_machine.cpp)
target_link_libraries(boxbench_linux_machine PUBLIC boxbench_core)
include(cmake/x11.cmake)
include(cmake/wayland.cmake)
set(BOXBENCH_BACKENDS boxbench_wayland boxbench_x11)
