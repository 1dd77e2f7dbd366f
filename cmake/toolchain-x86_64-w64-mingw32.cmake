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

# The program's manifest names the architecture of the common controls it
# asks for, x86; Windows and Wine refuse to start a 64-bit program that
# asks for the 32-bit ones. This build takes the same manifest with amd64
# in its place: windres looks in its -I folders before the .rc file's own.
get_filename_component(boxbench_source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
file(READ ${boxbench_source}/platform/win32/boxbench.manifest boxbench_manifest)
string(REPLACE "processorArchitecture=\"x86\"" "processorArchitecture=\"amd64\"" boxbench_manifest
       "${boxbench_manifest}")
set(boxbench_manifest_dir ${CMAKE_BINARY_DIR}/manifest-amd64)
set(boxbench_written "")
if(EXISTS ${boxbench_manifest_dir}/boxbench.manifest)
  file(READ ${boxbench_manifest_dir}/boxbench.manifest boxbench_written)
endif()
if(NOT boxbench_written STREQUAL boxbench_manifest)
  file(WRITE ${boxbench_manifest_dir}/boxbench.manifest "${boxbench_manifest}")
endif()
set(CMAKE_RC_FLAGS_INIT "-I ${boxbench_manifest_dir}")
