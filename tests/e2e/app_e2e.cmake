# The application itself, end to end: started from build/OrvaneKeyturn.app under the private
# Xvfb, watched through its output, the screen and the XKB group.

add_library(keyturn_e2e_app_support STATIC app_process.cpp test_screen.cpp host_selections.cpp)
target_include_directories(keyturn_e2e_app_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(keyturn_e2e_app_support PUBLIC keyturn_linux_x11 PRIVATE PkgConfig::X11LIBS)
# Where the application lies, for the tests and probes that start it.
target_compile_definitions(keyturn_e2e_app_support PUBLIC KEYTURN_BINARY_DIR="${CMAKE_BINARY_DIR}")

add_executable(keyturn_app_e2e_tests app_e2e_test.cpp)
target_link_libraries(keyturn_app_e2e_tests PRIVATE keyturn_e2e_app_support keyturn_e2e_support
  keyturn_core GTest::gtest GTest::gtest_main)
target_compile_definitions(keyturn_app_e2e_tests PRIVATE KEYTURN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(keyturn_app_e2e_tests OrvaneKeyturn)
add_test(NAME e2e_app COMMAND ${run_with_xvfb} $<TARGET_FILE:keyturn_app_e2e_tests>)
set_tests_properties(e2e_app PROPERTIES LABELS e2e ENVIRONMENT "${e2e_environment}")

# What the probes share that times the application's answers to keys.
add_library(keyturn_e2e_probe_support STATIC key_after_chord.cpp)
target_link_libraries(keyturn_e2e_probe_support PUBLIC keyturn_e2e_app_support keyturn_e2e_support)

# A probe, not a test: start time, memory and CPU time of the application; prints figures.
add_executable(app_footprint_probe app_footprint_probe.cpp)
target_link_libraries(app_footprint_probe PRIVATE keyturn_e2e_app_support keyturn_e2e_support)
add_dependencies(app_footprint_probe OrvaneKeyturn)

# A probe, not a test: a switch by the application beside the server's own toggle and a minimal
# client, with human timing; with --diagnostics, the Diagnostics window open. Prints figures.
add_executable(app_latency_probe app_latency_probe.cpp)
target_link_libraries(app_latency_probe PRIVATE keyturn_e2e_probe_support PkgConfig::X11LIBS)
add_dependencies(app_latency_probe OrvaneKeyturn)
