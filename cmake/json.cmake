# JSON, for the record of a run and for reading records: nlohmann's
# header-only library from Debian (nlohmann-json3-dev). The cross builds
# look for headers only in their own sysroots; they are given Debian's
# through a folder that holds that one library and nothing else of the
# host's.
add_library(boxbench_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(json_header /usr/include/nlohmann/json.hpp)
  if(NOT EXISTS ${json_header})
    message(FATAL_ERROR "${json_header} is missing: install Debian's nlohmann-json3-dev")
  endif()
  set(json_include ${CMAKE_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${json_include})
  file(CREATE_LINK /usr/include/nlohmann ${json_include}/nlohmann SYMBOLIC)
  target_include_directories(boxbench_json SYSTEM INTERFACE ${json_include})
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  target_link_libraries(boxbench_json INTERFACE nlohmann_json::nlohmann_json)
endif()
# The web build has no C++ exceptions: the library then ends the program
# where it would throw, and the record's writer gives it nothing to throw
# about (invalid UTF-8 is replaced, not refused).
if(EMSCRIPTEN)
  target_compile_definitions(boxbench_json INTERFACE JSON_NOEXCEPTION)
endif()
