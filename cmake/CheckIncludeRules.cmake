# The include rules between the source folders, run as a script:
#   cmake -DROOT=<src folder> -P CheckIncludeRules.cmake
# Every top-level folder of ROOT other than app/, ui/, foundation/, records/
# and services/ is a feature; lookups/ is the one every feature takes its
# pick-lists from. records/ and services/ hold what several features share
# (records; API services and readers), beneath them all. The rules:
#   - no feature includes another feature's screens/ (nor do ui/ and
#     foundation/); lookups/screens/ is open to all;
#   - nothing outside app/ includes app/, nor shell/ outside app/ and shell/;
#   - ui/ includes no feature;
#   - lookups/ includes only foundation/ and ui/;
#   - records/ includes only foundation/; services/ only foundation/,
#     lookups/ and records/;
#   - auth/ includes no feature, nor does shell/ (the shell reaches the
#     features through the registry and the route table only);
#   - no circle between the folders: following the includes from one folder
#     never leads back to it;
#   - nothing includes QCoro's signal awaiter (<qcoro/qcorosignal.h>): it
#     queues a call into the awaiting coroutine's frame that a second
#     emission or its own time-out leaves dangling; foundation/signal_wait.h
#     serves instead.
# Prints one line per breach ("<file>: <include>: <rule>"; for a circle
# "circle: a -> b -> a", each step with one include that makes it) and fails
# when there is any. Only quoted includes that name a folder of ROOT are read.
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
    # The folder graph for the circle rule: one include per step is kept to name it.
    if(NOT DEFINED "step_${owner}_${target}")
      set("step_${owner}_${target}" "${rel}: ${inc}")
      list(APPEND "next_${owner}" "${target}")
    endif()
    if(target STREQUAL "app")
      list(APPEND breaches "${rel}: ${inc}: only app/ includes app/")
    elseif(target STREQUAL "shell" AND NOT owner STREQUAL "app")
      list(APPEND breaches "${rel}: ${inc}: only app/ includes shell/")
    elseif(owner STREQUAL "ui" AND NOT target STREQUAL "foundation")
      list(APPEND breaches "${rel}: ${inc}: ui/ includes no feature")
    elseif(owner STREQUAL "lookups" AND NOT target MATCHES "^(foundation|ui)$")
      list(APPEND breaches "${rel}: ${inc}: lookups/ includes only foundation/ and ui/")
    elseif(owner STREQUAL "records" AND NOT target STREQUAL "foundation")
      list(APPEND breaches "${rel}: ${inc}: records/ includes only foundation/")
    elseif(owner STREQUAL "services" AND NOT target MATCHES "^(foundation|lookups|records)$")
      list(APPEND breaches "${rel}: ${inc}: services/ includes only foundation/, lookups/ and records/")
    elseif(owner STREQUAL "auth" AND NOT target MATCHES "^(foundation|ui|records|services)$")
      list(APPEND breaches "${rel}: ${inc}: auth/ includes no feature")
    elseif(owner STREQUAL "shell" AND NOT target MATCHES "^(foundation|ui|records|services|lookups|auth)$")
      list(APPEND breaches "${rel}: ${inc}: shell/ includes no feature")
    elseif(NOT owner STREQUAL "app" AND NOT target STREQUAL "lookups" AND inc MATCHES "^[^/]+/screens/")
      list(APPEND breaches "${rel}: ${inc}: no feature includes another feature's screens/")
    endif()
  endforeach()
endforeach()

# Circles: folders that lead to no circle are peeled off (those whose every
# step goes to a peeled folder) until none is left to peel; from any folder
# still standing, steps through standing folders must come back round. Each
# circle found is reported from its first folder by name, and its folders set
# aside, until no folder stands.
set(standing "${known}")
while(standing)
  set(peeled ON)
  while(peeled)
    set(peeled OFF)
    foreach(f IN LISTS standing)
      set(stuck OFF)
      foreach(t IN LISTS "next_${f}")
        if(t IN_LIST standing)
          set(stuck ON)
          break()
        endif()
      endforeach()
      if(NOT stuck)
        list(REMOVE_ITEM standing "${f}")
        set(peeled ON)
      endif()
    endforeach()
  endwhile()
  if(NOT standing)
    break()
  endif()
  list(GET standing 0 at)
  set(walk "")
  while(NOT at IN_LIST walk)
    list(APPEND walk "${at}")
    foreach(t IN LISTS "next_${at}")
      if(t IN_LIST standing)
        set(at "${t}")
        break()
      endif()
    endforeach()
  endwhile()
  list(FIND walk "${at}" first)
  list(SUBLIST walk ${first} -1 circle)
  # Start from the folder first by name, so a circle always reads the same.
  set(least "")
  foreach(f IN LISTS circle)
    if(least STREQUAL "" OR f STRLESS least)
      set(least "${f}")
    endif()
  endforeach()
  list(FIND circle "${least}" start)
  list(SUBLIST circle ${start} -1 head)
  list(SUBLIST circle 0 ${start} tail)
  set(circle ${head} ${tail})
  list(GET circle 0 back)
  list(JOIN circle " -> " text)
  set(text "circle: ${text} -> ${back}")
  list(APPEND circle "${back}")
  list(LENGTH circle steps)
  math(EXPR last "${steps} - 2")
  foreach(i RANGE 0 ${last})
    math(EXPR j "${i} + 1")
    list(GET circle ${i} from)
    list(GET circle ${j} to)
    string(APPEND text " (${step_${from}_${to}})")
  endforeach()
  list(APPEND breaches "${text}")
  list(REMOVE_ITEM standing ${circle})
endwhile()

if(breaches)
  list(LENGTH breaches count)
  string(REPLACE ";" "\n" text "${breaches}")
  message("${text}")
  message(FATAL_ERROR "include rules broken: ${count} breach(es)")
endif()
message(STATUS "include rules hold")
