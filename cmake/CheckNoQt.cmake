# Fails when a file of the Qt-free core includes a Qt header. The core is
# every folder under src/ but ui/ and app/ (see ZelkLayers.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/ZelkLayers.cmake)
zelk_layer_sources("${SOURCE_DIR}/src" core_files ui_files)
set(offenders "")
foreach(f IN LISTS core_files)
  file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Q")
  if(hits)
    list(APPEND offenders "${f}")
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "Qt headers in the Qt-free core: ${offenders}")
endif()
