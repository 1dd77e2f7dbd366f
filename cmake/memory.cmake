# The memory backend: the run's boxes filled with pixman into buffers in
# memory, no window system; the machine's own ceiling for the workload.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)

add_library(boxbench_memory STATIC
  platform/memory/conditions.cpp
  platform/memory/drawing.cpp
  platform/memory/message_box.cpp
  platform/memory/process.cpp
  platform/memory/ticks.cpp
  platform/memory/window.cpp)
target_include_directories(boxbench_memory PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(boxbench_memory PUBLIC boxbench_core boxbench_linux_machine PkgConfig::PIXMAN)
