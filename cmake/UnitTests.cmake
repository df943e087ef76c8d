# Unit tests live beside the code they test, one executable per subsystem.
# Each is run by ctest, test by test, and built by the unit_tests target, so
# that a tree built only for them (the sanitizer runs) builds them at once.
if(CMAKE_CROSSCOMPILING)
  include(${PROJECT_SOURCE_DIR}/cmake/GoogleTestFromSource.cmake)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

function(websaver_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} test_support GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # One test per executable under the emulator: every start of a Windows
    # program costs a start of Wine, and there are hundreds of tests.
    add_test(NAME unit.${name} COMMAND ${name} --gtest_brief=1)
  else()
    gtest_discover_tests(${name} NO_PRETTY_VALUES)
  endif()
  set_property(GLOBAL APPEND PROPERTY WEBSAVER_UNIT_TESTS ${name})
endfunction()
