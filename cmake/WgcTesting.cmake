# Test programs are i686 Windows executables; ctest runs them through the Wine wrapper.
# A hang must fail the run rather than block it, so every test has a timeout, one
# that a machine loaded several times over does not reach: there the longest
# programs take four to five minutes.
set(WGC_TEST_TIMEOUT 900 CACHE STRING "Seconds before ctest gives up on one test program")

function(wgc_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE GTest::gtest_main wgc_warnings ${ARG_LIBRARIES})
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${WGC_TEST_TIMEOUT})
endfunction()
