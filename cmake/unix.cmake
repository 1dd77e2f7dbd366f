# X11 and Wayland in one binary. Each backend is written as if it were the
# only one, defining the operations of platform/platform.h; here each is
# compiled with its own prefix on those names, and
# platform/window_systems.cpp defines the real ones, handing each call to
# the backend start_platform() chose.
set(BOXBENCH_OPERATIONS start_platform open_window read_ticks dispatch_event begin_drawing fill_box
    end_drawing close_window show_message end_platform)

function(prefix_platform_operations target prefix)
  foreach(operation IN LISTS BOXBENCH_OPERATIONS)
    target_compile_definitions(${target} PRIVATE ${operation}=${prefix}${operation})
  endforeach()
endfunction()

include(cmake/x11.cmake)
include(cmake/wayland.cmake)

add_library(boxbench_platform STATIC platform/window_systems.cpp)
target_include_directories(boxbench_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(boxbench_platform PUBLIC boxbench_x11 boxbench_wayland)
