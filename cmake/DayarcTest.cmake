# dayarc_add_test(name source...): a GoogleTest executable linked with the
# core library, registered with ctest one case at a time.
include(GoogleTest)

function(dayarc_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE dayarc_core GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit)
endfunction()
