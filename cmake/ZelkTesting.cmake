# zelk_add_test(NAME name SOURCES files... LIBS libs... [LABEL label]
#               [SUPPORT support-library])
# One GoogleTest executable registered with CTest. The shared test main fixes
# the locale and time zone, picks the offscreen Qt platform and gives each test
# a fresh ZELK_HOME, so nothing rides on CTest's environment: the discovered
# tests' PROPERTIES is a flat name/value list in which a value holding several
# items slips the names after it out of step (that once lost the labels).
function(zelk_add_test)
  cmake_parse_arguments(T "" "NAME;SUPPORT;LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SUPPORT)
    set(T_SUPPORT zelk_test_support)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_SUPPORT} ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    ZELK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZELK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS "${T_LABEL}"
      TIMEOUT 120)
endfunction()
