# Native tests of the cross-built programs in BOXBENCH_WIN32_DIR (make
# windows builds them): the PE file itself, the programs under Wine on
# private Xvfb servers and on KDE's Xwayland, and the zip made of them.
add_executable(wine_tests win32/pe_file_test.cpp win32/script_test.cpp win32/wine_test.cpp win32/zip_test.cpp)
target_link_libraries(wine_tests PRIVATE wltest_support xtest_support boxbench_core boxbench_json GTest::gtest_main)
add_dependencies(wine_tests kde_input)
# The version they expect is the build's own, from the one project().
target_compile_definitions(wine_tests PRIVATE
  BOXBENCH_WIN32_DIR="${BOXBENCH_WIN32_DIR}"
  BOXBENCH_WINE_RUN="${CMAKE_CURRENT_SOURCE_DIR}/win32/wine-run"
  BOXBENCH_PACKAGING_DIR="${PROJECT_SOURCE_DIR}/packaging"
  BOXBENCH_VERSION="${PROJECT_VERSION}")
# One Wine prefix serves every run, and its runs take turns (wine-run locks
# it); the lock keeps ctest from timing one test out while it waits. The
# label puts them in the Windows group of `make test`.
gtest_discover_tests(wine_tests DISCOVERY_TIMEOUT 30
                     PROPERTIES TIMEOUT 600 RESOURCE_LOCK wine_prefix LABELS windows)
