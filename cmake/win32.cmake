# The Win32 backend: user32 windows and messages, GDI drawing, the common
# controls and COM, cross-built for 32-bit x86 with mingw-w64.
enable_language(RC)

# Programs run on a clean Windows: the C and C++ runtimes (libgcc,
# libstdc++) go into the .exe, leaving only system DLLs.
add_link_options(-static)
# Every 32-bit Windows since XP (5.1): the headers offer nothing newer, and
# the PE header asks for no newer loader.
add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501)
add_link_options(-Wl,--major-subsystem-version,5,--minor-subsystem-version,1
                 -Wl,--major-os-version,5,--minor-os-version,1)
# A release program carries no symbols or debug sections, and no link
# time: the same sources make the same bytes, so the zip's program is the
# one the tests ran however often it is rebuilt.
add_link_options($<$<CONFIG:Release,MinSizeRel>:-s> -Wl,--no-insert-timestamp)
# The GUI subsystem: no console window opens beside the benchmark.
set(CMAKE_WIN32_EXECUTABLE ON)

add_library(boxbench_win32 STATIC
  platform/win32/conditions.cpp
  platform/win32/console.cpp
  platform/win32/drawing.cpp
  platform/win32/message_box.cpp
  platform/win32/process.cpp
  platform/win32/ticks.cpp
  platform/win32/window.cpp)
target_include_directories(boxbench_win32 PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(boxbench_win32 PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(boxbench_win32 PUBLIC boxbench_core user32 gdi32 comctl32 ole32 advapi32)
set(BOXBENCH_BACKENDS boxbench_win32)
# The manifest is a resource of each program built on the backend; in a
# static library nothing would pull it into the .exe. It carries the
# program's version, filled in here. Compiled once, here, where its
# dependency on the written manifest holds (a source's properties hold only
# in its own directory), and linked into every program that links the
# backend.
set(BOXBENCH_RESOURCES ${PROJECT_BINARY_DIR}/resources)
configure_file(platform/win32/boxbench.manifest ${BOXBENCH_RESOURCES}/boxbench.exe.manifest @ONLY)
add_library(boxbench_manifest OBJECT platform/win32/boxbench.rc)
target_include_directories(boxbench_manifest PRIVATE ${BOXBENCH_RESOURCES})
set_source_files_properties(platform/win32/boxbench.rc PROPERTIES
  OBJECT_DEPENDS ${BOXBENCH_RESOURCES}/boxbench.exe.manifest)
target_sources(boxbench_win32 INTERFACE $<TARGET_OBJECTS:boxbench_manifest>)

# Test programs run under Wine, in a prefix of this build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/tests/win32/wine-run ${CMAKE_BINARY_DIR}/wineprefix)

# The floor of the speed comparison: the same calls per frame, hand-written.
add_executable(win32_floor bench/win32/floor.cpp $<TARGET_OBJECTS:boxbench_manifest>)
target_link_libraries(win32_floor PRIVATE boxbench_core user32 gdi32 comctl32 ole32)
