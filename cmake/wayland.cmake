# The Wayland backend: libwayland-client with xdg-shell (and xdg-decoration
# for the result box's title bar, presentation-time for --presentation), pixman for the boxes, cairo for the
# result box, xkbcommon for its keys. The protocol code is generated from
# the XML that wayland-protocols installs.
enable_language(C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_EXTRAS REQUIRED IMPORTED_TARGET pixman-1 cairo xkbcommon)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)

# Generates the client header and the code of a protocol's XML into the
# build tree; the names go into `sources`.
function(wayland_protocol xml name sources)
  set(header ${CMAKE_CURRENT_BINARY_DIR}/protocols/wayland-${name}-client-protocol.h)
  set(code ${CMAKE_CURRENT_BINARY_DIR}/protocols/wayland-${name}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/protocols
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  set(${sources} ${${sources}} ${header} ${code} PARENT_SCOPE)
endfunction()

set(BOXBENCH_WAYLAND_PROTOCOLS "")
wayland_protocol(${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml xdg-shell BOXBENCH_WAYLAND_PROTOCOLS)
wayland_protocol(${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
  xdg-decoration BOXBENCH_WAYLAND_PROTOCOLS)
wayland_protocol(${WAYLAND_PROTOCOLS_DIR}/stable/presentation-time/presentation-time.xml
  presentation-time BOXBENCH_WAYLAND_PROTOCOLS)
add_library(wayland_protocols STATIC ${BOXBENCH_WAYLAND_PROTOCOLS})
target_include_directories(wayland_protocols PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/protocols)
target_link_libraries(wayland_protocols PUBLIC PkgConfig::WAYLAND)

add_library(boxbench_wayland STATIC
  platform/wayland/buffer.cpp
  platform/wayland/clipboard.cpp
  platform/wayland/conditions.cpp
  platform/wayland/display.cpp
  platform/wayland/drawing.cpp
  platform/wayland/input.cpp
  platform/wayland/message_box.cpp
  platform/wayland/presentation.cpp
  platform/wayland/ticks.cpp
  platform/wayland/window.cpp)
target_include_directories(boxbench_wayland PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(boxbench_wayland PUBLIC boxbench_core boxbench_linux_machine wayland_protocols PkgConfig::WAYLAND_EXTRAS)
