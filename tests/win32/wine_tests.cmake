# Native tests of the cross-built programs in BOXBENCH_WIN32_DIR (make
# windows builds them): the PE file itself, the programs under Wine on
# private Xvfb servers and on KDE's Xwayland, and the zip made of them.
add_executable(wine_tests win32/pe_file_test.cpp win32/script_test.cpp win32/wine_test.cpp win32/zip_test.cpp)
target_link_libraries(wine_tests PRIVATE wltest_support xtest_support boxbench_core boxbench_json GTest::gtest_main)
add_dependencies(wine_tests kde_input)
set_target_properties(wine_tests PROPERTIES UNITY_BUILD ON)  # as the others (tests/CMakeLists.txt)
# The version they expect is the build's own, from the one project().
target_compile_definitions(wine_tests PRIVATE
  BOXBENCH_WIN32_DIR="${BOXBENCH_WIN32_DIR}"
  BOXBENCH_WINE_RUN="${CMAKE_CURRENT_SOURCE_DIR}/win32/wine-run"
  BOXBENCH_PACKAGING_DIR="${PROJECT_SOURCE_DIR}/packaging"
  BOXBENCH_VERSION="${PROJECT_VERSION}")
# Each test takes a Wine prefix of the pool for itself (win32/wine.h): as
# many run side by side as the pool has prefixes (make test-windows runs
# ctest with -j as large); a test beyond them waits for one to come free.
# The label puts them in the Windows group of `make test`.
gtest_discover_tests(wine_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 600 LABELS windows)
