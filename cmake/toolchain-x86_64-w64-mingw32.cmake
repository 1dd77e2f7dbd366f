# Cross-compiles for 64-bit x86 Windows with Debian's mingw-w64, the win32
# thread model, as the 32-bit build does (toolchain-i686-w64-mingw32.cmake):
# same sources, flags and rules. The bench runs it under 64-bit Wine, which
# needs no emulator where 32-bit programs do.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-win32)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-win32)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The manifest asks for the x86 common controls, which a 64-bit program
# cannot load: bench/manifest_amd64.cmake gives this build an amd64 copy.
get_filename_component(boxbench_source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_PROJECT_INCLUDE ${boxbench_source}/bench/manifest_amd64.cmake)
