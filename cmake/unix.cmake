# X11 and Wayland in one binary. Each backend defines the operations of
# platform/platform.h in its own namespace (x11::, wayland::);
# platform/window_systems.cpp defines the real ones, handing each call to
# the backend start_platform() chose.
include(cmake/x11.cmake)
include(cmake/wayland.cmake)

add_library(boxbench_platform STATIC platform/window_systems.cpp)
target_include_directories(boxbench_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(boxbench_platform PUBLIC boxbench_x11 boxbench_wayland)
