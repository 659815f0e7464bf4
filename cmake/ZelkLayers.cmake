# The one rule that decides which layer a source file belongs to: everything
# under src/ui/ is the Qt user interface, src/app/ holds the executables, and
# every other folder under src/ is the Qt-free core. Both the build and the
# no-Qt check read the file lists from here, so a file's folder is its layer.

# zelk_layer_sources(<src-dir> <core-var> <ui-var>)
function(zelk_layer_sources src core_var ui_var)
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB_RECURSE all_sources "${src}/*.cpp" "${src}/*.h")
  else()
    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS "${src}/*.cpp" "${src}/*.h")
  endif()
  set(core "")
  set(ui "")
  foreach(f IN LISTS all_sources)
    file(RELATIVE_PATH rel "${src}" "${f}")
    if(rel MATCHES "^ui/")
      list(APPEND ui "${f}")
    elseif(rel MATCHES "^app/" OR NOT rel MATCHES "/")
      # executables and loose files at the top belong to no library
    else()
      list(APPEND core "${f}")
    endif()
  endforeach()
  set(${core_var} "${core}" PARENT_SCOPE)
  set(${ui_var} "${ui}" PARENT_SCOPE)
endfunction()
