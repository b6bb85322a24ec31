# Builds the tree beside this file (tree/) in WORK, with planted/PLANT.cpp
# added to src/INTO when PLANT is set, and checks the outcome: without a
# plant the tree builds; with one, the build stops and its output names each
# text of EXPECT (the link check that stopped, the symbol it lacked).
#   cmake -DROOT=<checkout> -DWORK=<dir> [-DPLANT=<name> -DINTO=<folder>
#         "-DEXPECT=<text>|<text>"] [-DLINKER_FLAGS=<flags>] -P run.cmake
# A folder of this run's own below WORK: another run of the same case (a
# second stress loop on the same build) may be building beside it.
string(RANDOM LENGTH 12 run)
set(WORK ${WORK}/${run})
file(REMOVE_RECURSE ${WORK})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/tree/ DESTINATION ${WORK}/source)
if(PLANT)
  file(COPY ${CMAKE_CURRENT_LIST_DIR}/planted/${PLANT}.cpp DESTINATION ${WORK}/source/src/${INTO})
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -G Ninja -DQUARN_ROOT=${ROOT}
          "-DCMAKE_SHARED_LINKER_FLAGS=${LINKER_FLAGS}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
endif()
# What the checks below need is in `out`.
file(REMOVE_RECURSE ${WORK})

if(NOT PLANT)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The tree without a plant does not build:\n${out}")
  endif()
  return()
endif()
if(rc EQUAL 0)
  message(FATAL_ERROR "${PLANT}.cpp in src/${INTO} built; it must not:\n${out}")
endif()
string(REPLACE "|" ";" EXPECT "${EXPECT}")
foreach(text ${EXPECT})
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The build of ${PLANT}.cpp in src/${INTO} stopped without naming "
                        "\"${text}\":\n${out}")
  endif()
endforeach()
