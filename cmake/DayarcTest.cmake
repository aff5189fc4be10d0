# dayarc_add_test(name source...): a GoogleTest executable linked with the
# core library, registered with ctest one case at a time.
include(GoogleTest)

# Under Wine a test program runs through wine-test-run.sh, which tells a
# start Wine dropped from a failed test.
function(dayarc_use_test_runner name)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                                             "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/wine-test-run.sh")
  endif()
endfunction()

function(dayarc_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE dayarc_core GTest::gtest_main)
  dayarc_use_test_runner(${name})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit)
endfunction()
