# GoogleTest for the cross build, built from Debian's source (package
# googletest) with the cross compiler, under the names find_package gives.
set(googletest_source /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# The win32 thread model lacks std::mutex: GoogleTest's one use of it is
# replaced through its own customisation header.
target_include_directories(gtest BEFORE PUBLIC ${CMAKE_CURRENT_LIST_DIR}/gtest-custom)
target_sources(gtest PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gtest-custom/notification.cpp)
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
# Test programs are console programs, whatever the benchmark is.
set_target_properties(gtest gtest_main PROPERTIES WIN32_EXECUTABLE OFF)
