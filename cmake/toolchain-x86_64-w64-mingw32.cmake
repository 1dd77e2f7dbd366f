# Cross-compiles for 64-bit x86 Windows from the same sources, flags and
# rules as the 32-bit build (cmake/mingw-w64.cmake). The bench runs it under
# 64-bit Wine, which needs no emulator where 32-bit programs do.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(mingw_prefix x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# The manifest asks for the x86 common controls, which a 64-bit program
# cannot load: bench/manifest_amd64.cmake gives this build an amd64 copy.
get_filename_component(boxbench_source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_PROJECT_INCLUDE ${boxbench_source}/bench/manifest_amd64.cmake)
