# Runs the build's include check (cmake/CheckNoQt.cmake) on small scratch
# trees: a tree that keeps the folder order passes, and each case that adds
# one include against it must fail and name the offending file.
# Usage: cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -P LayerCheckTest.cmake
cmake_minimum_required(VERSION 3.20)

set(check "${SOURCE_DIR}/cmake/CheckNoQt.cmake")
set(failures 0)

# A clean tree: each folder includes only folders below it.
function(write_clean_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/src/text/Words.h" "#pragma once\n#include <string>\n#include <cstdio>\n")
  file(WRITE "${root}/src/platform/Files.h" "#pragma once\n#include <filesystem>\n#include \"text/Words.h\"\n")
  file(WRITE "${root}/src/settings/Owner.h" "#pragma once\n#include \"platform/Files.h\"\n")
  file(WRITE "${root}/src/protocol/Client.h" "#pragma once\n#include \"settings/Owner.h\"\n")
  file(WRITE "${root}/src/statistics/Store.h" "#pragma once\n#include \"protocol/Client.h\"\n")
  file(WRITE "${root}/src/tools/Whois.h" "#pragma once\n#include \"statistics/Store.h\"\n")
  file(WRITE "${root}/src/client/Window.cpp"
       "#include \"client/Window.h\"\n#include \"tools/Whois.h\"\n#include \"text/Words.h\"\n")
  file(WRITE "${root}/src/client/Window.h" "#pragma once\n")
  file(WRITE "${root}/src/ui/View.cpp" "#include <QWidget>\n#include \"client/Window.h\"\n")
  file(WRITE "${root}/src/app/main.cpp" "#include \"ui/View.h\"\n#include \"local.h\"\n")
endfunction()

# run_case(<name> <expect: pass|fail> <file relative to src> <text appended> <expected words>)
function(run_case name expect file text words)
  set(root "${WORK_DIR}/${name}")
  write_clean_tree("${root}")
  if(file)
    file(APPEND "${root}/src/${file}" "${text}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${check}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(ok TRUE)
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    set(ok FALSE)
  elseif(expect STREQUAL "fail")
    if(rc EQUAL 0)
      set(ok FALSE)
    endif()
    foreach(w IN LISTS words)
      string(FIND "${err}" "${w}" at)
      if(at EQUAL -1)
        set(ok FALSE)
      endif()
    endforeach()
  endif()
  if(ok)
    message(STATUS "ok   ${name}")
  else()
    message(STATUS "FAIL ${name}: expected ${expect}, exit ${rc}\n${err}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

run_case(clean_tree pass "" "" "")
# One include against the order in each direction that matters.
run_case(text_includes_platform fail text/Words.h "#include \"platform/Files.h\"\n"
         "text/Words.h;text may not include platform")
run_case(platform_includes_window_logic fail platform/Files.h "#include \"client/Window.h\"\n"
         "platform/Files.h;platform may not include client")
run_case(settings_includes_sideways_up fail settings/Owner.h "#include \"statistics/Store.h\"\n"
         "settings/Owner.h;settings may not include statistics")
run_case(protocol_includes_statistics fail protocol/Client.h "#include \"statistics/Store.h\"\n"
         "protocol/Client.h;protocol may not include statistics")
run_case(core_includes_ui fail client/Window.cpp "#include \"ui/View.h\"\n"
         "client/Window.cpp;client may not include ui")
run_case(ui_includes_app fail ui/View.cpp "#include \"app/zelk_cli_net.h\"\n" "ui/View.cpp;ui may not include app")
# text stays pure: no file, clock or network headers.
run_case(text_reads_files fail text/Words.h "#include <filesystem>\n" "text/Words.h;<filesystem>")
run_case(text_reads_clock fail text/Words.h "#include <chrono>\n" "text/Words.h;<chrono>")
run_case(text_uses_sockets fail text/Words.h "#include <sys/socket.h>\n" "text/Words.h;<sys/socket.h>")
# The Qt rule still holds, and a folder outside the table is refused.
run_case(core_includes_qt fail tools/Whois.h "#include <QString>\n" "Qt headers;Whois.h")
run_case(folder_without_a_place fail widgets/Extra.h "#pragma once\n" "widgets/Extra.h;no place in the layer table")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer check case(s) failed")
endif()
