# The X11 backend: XCB for the frames, Xlib on the same connection for
# windows and everything else, XRandR for the primary monitor, Xft for the
# result box's text.
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XFT REQUIRED IMPORTED_TARGET xft)
pkg_check_modules(XLIB_XCB REQUIRED IMPORTED_TARGET x11-xcb xcb)

add_library(boxbench_x11 STATIC
  platform/x11/clipboard.cpp
  platform/x11/conditions.cpp
  platform/x11/display.cpp
  platform/x11/drawing.cpp
  platform/x11/message_box.cpp
  platform/x11/monitor.cpp
  platform/x11/ticks.cpp
  platform/x11/window.cpp
  platform/x11/window_manager.cpp)
target_include_directories(boxbench_x11 PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(boxbench_x11 PUBLIC boxbench_core boxbench_linux_machine X11::X11 X11::Xrandr PkgConfig::XFT
                      PkgConfig::XLIB_XCB)
