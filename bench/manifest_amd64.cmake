# The 64-bit Windows build's manifest (cmake/toolchain-x86_64-w64-mingw32.cmake
# includes this after project()). The program's manifest asks for the x86
# common controls; Windows and Wine refuse to start a 64-bit program that
# does. Once the top directory is configured, the manifest it embeds is
# written again with amd64 in place of x86 into the top build directory,
# where windres looks first, before its -I folders and the .rc file's own.
if(NOT PROJECT_NAME STREQUAL "boxbench")
  return()
endif()

function(boxbench_manifest_amd64)
  # As written by the build (with its version filled in) or as in the sources.
  foreach(manifest ${PROJECT_BINARY_DIR}/resources/boxbench.exe.manifest
                   ${PROJECT_SOURCE_DIR}/platform/win32/boxbench.manifest)
    if(EXISTS ${manifest})
      file(READ ${manifest} text)
      string(REPLACE "processorArchitecture=\"x86\"" "processorArchitecture=\"amd64\"" text "${text}")
      get_filename_component(name ${manifest} NAME)
      set(written "")
      if(EXISTS ${PROJECT_BINARY_DIR}/${name})
        file(READ ${PROJECT_BINARY_DIR}/${name} written)
      endif()
      if(NOT written STREQUAL text)
        file(WRITE ${PROJECT_BINARY_DIR}/${name} "${text}")
      endif()
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no manifest found to write for amd64")
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL boxbench_manifest_amd64)
