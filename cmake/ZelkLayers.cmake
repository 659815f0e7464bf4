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

# The folders under src/ in their dependency order, lowest first, and the
# folders each may include from ("#include \"<folder>/...\""). A folder may
# always include its own files. text is pure: it reads no file, no clock and
# no network, so it may include none of the system headers below. A folder
# that is missing from this table fails the check, so a new folder takes its
# place in the order when it is made.
set(ZELK_LAYER_EDGES
  "text:"
  "platform: text"
  "settings: text platform"
  "protocol: text platform settings"
  "statistics: text platform settings protocol"
  "tools: text platform settings protocol statistics"
  "client: text platform settings protocol statistics tools"
  "ui: text platform settings protocol statistics tools client"
  "app: text platform settings protocol statistics tools client ui")
set(ZELK_PURE_LAYERS text)
set(ZELK_IMPURE_HEADERS_REGEX
  "^(filesystem|fstream|chrono|ctime|time\\.h|thread|future|fcntl\\.h|unistd\\.h|dirent\\.h|netdb\\.h|sqlite3\\.h|curl/.*|sys/.*|arpa/.*|netinet/.*)$")

# zelk_check_layers(<src-dir> <offenders-var>)
# Lists, one entry per offending line, every include against the order, every
# impure system header in a pure folder and every folder the table lacks.
function(zelk_check_layers src offenders_var)
  set(known "")
  foreach(edge IN LISTS ZELK_LAYER_EDGES)
    string(REGEX MATCH "^([a-z_]+):(.*)$" _ "${edge}")
    set(layer "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" below)
    separate_arguments(below UNIX_COMMAND "${below}")
    list(APPEND known "${layer}")
    set(allowed_${layer} "${layer};${below}")
  endforeach()
  file(GLOB_RECURSE files "${src}/*.cpp" "${src}/*.h")
  set(offenders "")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${src}" "${f}")
    if(NOT rel MATCHES "^([^/]+)/")
      continue()  # loose files at the top belong to no layer
    endif()
    set(layer "${CMAKE_MATCH_1}")
    if(NOT layer IN_LIST known)
      list(APPEND offenders "${rel}: folder '${layer}' has no place in the layer table")
      continue()
    endif()
    file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)/[^\"]*\"")
        set(target "${CMAKE_MATCH_1}")
        if(target IN_LIST known AND NOT target IN_LIST allowed_${layer})
          string(STRIP "${line}" line)
          list(APPEND offenders "${rel}: ${layer} may not include ${target} (${line})")
        endif()
      elseif(layer IN_LIST ZELK_PURE_LAYERS AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        if(CMAKE_MATCH_1 MATCHES "${ZELK_IMPURE_HEADERS_REGEX}")
          string(STRIP "${line}" line)
          list(APPEND offenders "${rel}: ${layer} must stay free of files, clock and network (${line})")
        endif()
      endif()
    endforeach()
  endforeach()
  set(${offenders_var} "${offenders}" PARENT_SCOPE)
endfunction()
