# The include rules between the source folders, run as a script:
#   cmake -DROOT=<src folder> -P CheckIncludeRules.cmake
# Every top-level folder of ROOT other than app/, ui/ and foundation/ is a
# feature; lookups/ is the one every feature takes its pick-lists from. The rules:
#   - no feature includes another feature's screens/ (nor do ui/ and
#     foundation/); lookups/screens/ is open to all;
#   - nothing outside app/ includes app/;
#   - ui/ includes no feature;
#   - lookups/ includes only foundation/ and ui/;
#   - nothing includes QCoro's signal awaiter (<qcoro/qcorosignal.h>): it
#     queues a call into the awaiting coroutine's frame that a second
#     emission or its own time-out leaves dangling; foundation/signal_wait.h
#     serves instead.
# Prints one line per breach ("<file>: <include>: <rule>") and fails when
# there is any. Only quoted includes that name a folder of ROOT are read.
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "CheckIncludeRules: ROOT must name the source folder")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

file(GLOB folders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
set(known "")
foreach(f IN LISTS folders)
  if(IS_DIRECTORY "${ROOT}/${f}")
    list(APPEND known "${f}")
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.cpp" "${ROOT}/*.h")
list(SORT sources)
set(breaches "")
foreach(rel IN LISTS sources)
  string(REGEX MATCH "^[^/]+" owner "${rel}")
  if(owner STREQUAL rel)
    continue() # a file at the top (precompiled headers)
  endif()
  file(STRINGS "${ROOT}/${rel}" awaiters REGEX "^[ \t]*#[ \t]*include[ \t]*<qcoro/qcorosignal.h>")
  if(awaiters)
    list(APPEND breaches "${rel}: qcoro/qcorosignal.h: signals are awaited through foundation/signal_wait.h")
  endif()
  file(STRINGS "${ROOT}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(inc "${CMAKE_MATCH_1}")
    if(NOT inc MATCHES "^([^/]+)/")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    if(NOT target IN_LIST known OR target STREQUAL owner)
      continue()
    endif()
    if(target STREQUAL "app")
      list(APPEND breaches "${rel}: ${inc}: only app/ includes app/")
    elseif(owner STREQUAL "ui" AND NOT target STREQUAL "foundation")
      list(APPEND breaches "${rel}: ${inc}: ui/ includes no feature")
    elseif(owner STREQUAL "lookups" AND NOT target MATCHES "^(foundation|ui)$")
      list(APPEND breaches "${rel}: ${inc}: lookups/ includes only foundation/ and ui/")
    elseif(NOT owner STREQUAL "app" AND NOT target STREQUAL "lookups" AND inc MATCHES "^[^/]+/screens/")
      list(APPEND breaches "${rel}: ${inc}: no feature includes another feature's screens/")
    endif()
  endforeach()
endforeach()

if(breaches)
  list(LENGTH breaches count)
  string(REPLACE ";" "\n" text "${breaches}")
  message("${text}")
  message(FATAL_ERROR "include rules broken: ${count} include(s)")
endif()
message(STATUS "include rules hold")
