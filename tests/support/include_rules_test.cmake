# The include-rule check over the real sources, and over small planted trees
# so that the check itself is known to catch each kind of breach.
#   cmake -DCHECKER=<CheckIncludeRules.cmake> -DSOURCE=<src> -DWORK=<scratch folder> -P include_rules_test.cmake
cmake_minimum_required(VERSION 3.20)

function(run_checker root out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECKER}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

run_checker(${SOURCE} result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the sources break the include rules:\n${text}")
endif()

# A tree that keeps the rules: a feature's own screens, app/ including any
# screens and shell/, shell/ on the lower layers, a feature including
# another's controllers, records/ and services/ beneath the features, auth/
# on the lower layers, ui/ and foundation/.
file(REMOVE_RECURSE ${WORK})
function(plant root file)
  set(body "")
  foreach(inc IN LISTS ARGN)
    string(APPEND body "#include \"${inc}\"\n")
  endforeach()
  file(WRITE ${root}/${file} "${body}")
endfunction()
function(plant_base root)
  plant(${root} foundation/log.h)
  plant(${root} ui/widget.h foundation/log.h)
  plant(${root} app/page_factory.h ui/widget.h)
  plant(${root} app/main_layout.cpp alpha/screens/page.h beta/screens/page.h app/page_factory.h shell/menu.h)
  plant(${root} shell/menu.h ui/widget.h services/alpha/reader.h auth/session.cpp)
  plant(${root} alpha/screens/page.h ui/widget.h alpha/controllers/ctl.h)
  plant(${root} alpha/controllers/ctl.h beta/controllers/ctl.h foundation/log.h services/alpha/reader.h)
  plant(${root} beta/screens/page.h lookups/screens/picker.h beta/controllers/ctl.h)
  plant(${root} beta/controllers/ctl.h lookups/api/source.h records/alpha/row.h)
  plant(${root} lookups/api/source.h foundation/log.h)
  plant(${root} lookups/screens/picker.h lookups/api/source.h ui/widget.h)
  plant(${root} records/alpha/row.h foundation/log.h)
  plant(${root} services/alpha/reader.h records/alpha/row.h lookups/api/source.h)
  plant(${root} auth/session.cpp services/alpha/reader.h ui/widget.h)
endfunction()
plant_base(${WORK}/clean)
run_checker(${WORK}/clean result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a tree that keeps the rules was refused:\n${text}")
endif()

# Each planted include must be reported, naming its file and its include.
set(cases
  "beta/screens/other.cpp|alpha/screens/page.h"
  "alpha/alpha_module.cpp|beta/screens/page.h"
  "ui/list.cpp|app/page_factory.h"
  "alpha/screens/host.cpp|app/page_factory.h"
  "foundation/router.cpp|app/page_factory.h"
  "ui/delegate.cpp|alpha/controllers/ctl.h"
  "ui/picker.cpp|lookups/api/source.h"
  "lookups/api/more.cpp|alpha/controllers/ctl.h"
  "beta/beta_module.cpp|shell/menu.h"
  "records/alpha/more.h|lookups/api/source.h"
  "services/alpha/more.cpp|beta/controllers/ctl.h"
  "auth/login.cpp|alpha/controllers/ctl.h"
  "shell/bell.cpp|alpha/controllers/ctl.h")
set(n 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 inc)
  math(EXPR n "${n} + 1")
  set(root ${WORK}/planted_${n})
  plant_base(${root})
  plant(${root} ${file} foundation/log.h ${inc})
  run_checker(${root} result text)
  if(result EQUAL 0)
    message(FATAL_ERROR "the planted include of ${inc} in ${file} was not reported")
  endif()
  if(NOT text MATCHES "${file}: ${inc}:")
    message(FATAL_ERROR "the planted include of ${inc} in ${file} was not named:\n${text}")
  endif()
endforeach()

# A circle between folders, of two and of three: named from its first folder,
# each step with an include that makes it.
set(root ${WORK}/planted_circle)
plant_base(${root})
plant(${root} beta/controllers/back.cpp alpha/controllers/ctl.h)
run_checker(${root} result text)
if(result EQUAL 0 OR NOT text MATCHES "circle: alpha -> beta -> alpha \\(alpha/controllers/ctl.h: beta/controllers/ctl.h\\) \\(beta/controllers/back.cpp: alpha/controllers/ctl.h\\)")
  message(FATAL_ERROR "the planted circle between alpha/ and beta/ was not reported:\n${text}")
endif()
set(root ${WORK}/planted_circle_of_three)
plant_base(${root})
plant(${root} gamma/controllers/ctl.h alpha/controllers/ctl.h)
plant(${root} beta/controllers/ahead.cpp gamma/controllers/ctl.h)
run_checker(${root} result text)
if(result EQUAL 0 OR NOT text MATCHES "circle: alpha -> beta -> gamma -> alpha ")
  message(FATAL_ERROR "the planted circle through alpha/, beta/ and gamma/ was not reported:\n${text}")
endif()

# QCoro's signal awaiter, included anywhere.
set(root ${WORK}/planted_awaiter)
plant_base(${root})
file(WRITE ${root}/alpha/controllers/waits.cpp "#include \"foundation/log.h\"\n#include <qcoro/qcorosignal.h>\n")
run_checker(${root} result text)
if(result EQUAL 0 OR NOT text MATCHES "alpha/controllers/waits.cpp: qcoro/qcorosignal.h:")
  message(FATAL_ERROR "the planted include of QCoro's signal awaiter was not reported:\n${text}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "include rules hold, and every planted breach was caught")
