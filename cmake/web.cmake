# The web backend: the run compiled to WebAssembly with emscripten, drawing
# on a canvas's 2D context; the page is written by hand (platform/web/
# boxbench.html). Two links of the same objects: boxbench.js with
# boxbench.wasm beside it, for index.html, and boxbench_single.js with the
# WebAssembly inlined, which goes into the page to make boxbench.html.
# emscripten's own toolchain file names the programs *.js.
add_library(boxbench_web STATIC
  platform/web/conditions.cpp
  platform/web/drawing.cpp
  platform/web/message_box.cpp
  platform/web/process.cpp
  platform/web/ticks.cpp
  platform/web/window.cpp)
target_include_directories(boxbench_web PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(boxbench_web PUBLIC boxbench_core)
set(BOXBENCH_BACKENDS boxbench_web)

# Asyncify lets the run wait where the browser must first run its event
# loop: for the canvas to be shown (open_window, close_window), for the box
# to be dismissed (show_message) and at the end (end_platform). Only the
# functions on the way to those waits are transformed; the frames are not
# on it, and stay as they are. Every call on that way is a direct one
# (platform/window_systems.h). The page reads the run's record from the
# program's file system (FS) once the run is over.
add_link_options(
  -sASYNCIFY=1 -sASYNCIFY_IGNORE_INDIRECT=1
  -sMODULARIZE=1 -sEXPORT_NAME=boxbench -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=FS
  -sINITIAL_MEMORY=4194304 -sTOTAL_STACK=1048576)

# boxbench itself is made in CMakeLists.txt like every backend's.
add_executable(boxbench_single benchmark/main.cpp)
target_link_libraries(boxbench_single PRIVATE boxbench_run)
target_link_options(boxbench_single PRIVATE -sSINGLE_FILE=1)

set(page ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/boxbench.html)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/boxbench.html ${CMAKE_BINARY_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -DSCRIPT=$<TARGET_FILE:boxbench_single>
          -DSINGLE=${CMAKE_BINARY_DIR}/boxbench.html -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/inline-script.cmake
  COMMAND ${CMAKE_COMMAND} -E copy ${page} ${CMAKE_BINARY_DIR}/index.html
  DEPENDS ${page} boxbench_single ${CMAKE_CURRENT_SOURCE_DIR}/cmake/inline-script.cmake VERBATIM)
add_custom_target(pages ALL DEPENDS ${CMAKE_BINARY_DIR}/boxbench.html ${CMAKE_BINARY_DIR}/index.html)
