# zelk_add_test(NAME name SOURCES files... LIBS libs... [LABELS labels...]
#               [SUPPORT support-library] [ENVIRONMENT VAR=value...])
# One GoogleTest executable registered with CTest; every test runs with a fixed
# locale and time zone, and the shared main gives each test a fresh ZELK_HOME.
function(zelk_add_test)
  cmake_parse_arguments(T "" "NAME;SUPPORT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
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
      ENVIRONMENT "LC_ALL=C.UTF-8;TZ=UTC;ZELK_TESTING=1;${T_ENVIRONMENT}"
      LABELS "${T_LABELS}"
      TIMEOUT 120)
endfunction()
