# X11, Wayland and memory in one binary: each backend fills its table of
# operations in its own namespace (x11::window_system,
# wayland::window_system, memory::window_system); platform/window_systems.cpp
# chooses one at start.
# The machine's side of a record, the same under both, and a program's
# version from the Debian package that holds it; processor time, its own
# and its server's, from the kernel's accounting.
add_library(boxbench_linux_machine STATIC platform/shared/linux_machine.cpp platform/shared/debian_package.cpp
  platform/shared/processor_time.cpp
  platform/shared/heap.cpp)
target_link_libraries(boxbench_linux_machine PUBLIC boxbench_core)
include(cmake/x11.cmake)
include(cmake/wayland.cmake)
include(cmake/memory.cmake)
set(BOXBENCH_BACKENDS boxbench_wayland boxbench_x11 boxbench_memory)
# Reading records, for compare, report and the bench alike (record/): a
# record's file read with bounds, each field checked, its conditions in
# words, its soundness, the bootstrap of two records' ratio and who spent
# its time.
add_library(boxbench_reading STATIC record/bootstrap.cpp record/conditions.cpp record/fields.cpp
  record/read.cpp record/record_file.cpp record/run_trace.cpp record/soundness.cpp
  record/spent.cpp)
target_link_libraries(boxbench_reading PUBLIC boxbench_record boxbench_json)
# boxbench compare: records side by side (compare/), a command of the
# Linux program. It reads records through record/ and writes its page with
# the record's whole-file writer; it depends on nothing of the run.
add_library(boxbench_compare STATIC compare/compare.cpp compare/page.cpp compare/table.cpp compare/verdict.cpp
  compare/export.cpp compare/processor_time.cpp compare/stalls.cpp)
target_link_libraries(boxbench_compare PUBLIC boxbench_reading boxbench_record boxbench_command)
# boxbench report: a page made from a folder of records (report/), a
# command of the Linux program beside compare, reading records as it does
# (record/). Its page's script is report/page.js, inlined with its hash for
# the page's content policy.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/report/page_script.h
  COMMAND ${CMAKE_COMMAND} -DSCRIPT=${CMAKE_SOURCE_DIR}/report/page.js
          -DHEADER=${CMAKE_BINARY_DIR}/report/page_script.h -P ${CMAKE_SOURCE_DIR}/cmake/embed-script.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/report/page.js ${CMAKE_SOURCE_DIR}/cmake/embed-script.cmake)
find_package(Threads REQUIRED)
add_library(boxbench_report STATIC report/entry.cpp report/inputs.cpp report/machines.cpp report/page.cpp
  report/pictures.cpp report/processor_time.cpp report/pts_result.cpp report/report.cpp report/table.cpp
  report/views.cpp
  ${CMAKE_BINARY_DIR}/report/page_script.h)
target_include_directories(boxbench_report PRIVATE ${CMAKE_BINARY_DIR})
target_link_libraries(boxbench_report PUBLIC boxbench_reading boxbench_record boxbench_command Threads::Threads)
# Each of the readers', compare's and report's files spends most of its compile on the
# same JSON templates: compiled as one file each, a build of the program
# takes a third less processor time (155 to 103 core-seconds), and
# make test builds it four times (its own build, the PTS profile's and
# the two package builds). Nothing of the run is in them; the backends
# and the frames stay one file at a time.
set_target_properties(boxbench_reading boxbench_compare boxbench_report PROPERTIES UNITY_BUILD ON
  UNITY_BUILD_BATCH_SIZE 0)
# With the result file's writer in the batch, g++ 12 inlines the page's
# string building further and warns of overlaps that cannot happen
# (-Wrestrict).
set_source_files_properties(report/pts_result.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
