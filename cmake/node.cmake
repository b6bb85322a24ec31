# Node.js for the web UI's build and its tests: the checkout's own copy in
# .tools/node when scripts/setup.sh put one there (the machine's was too
# old), else the machine's. Vite 7 needs 20.19 or later, 22.12 or later on
# the 22 line.
include_guard(GLOBAL)

function(quarn_node_fits result node)
  execute_process(COMMAND ${node} --version OUTPUT_VARIABLE version RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(fits FALSE)
  if(rc EQUAL 0 AND version MATCHES "^v([0-9]+)\\.([0-9]+)\\.")
    set(major ${CMAKE_MATCH_1})
    set(minor ${CMAKE_MATCH_2})
    if((major EQUAL 20 AND minor GREATER_EQUAL 19) OR (major EQUAL 22 AND minor GREATER_EQUAL 12)
       OR major GREATER_EQUAL 23)
      set(fits TRUE)
    endif()
  endif()
  set(${result} ${fits} PARENT_SCOPE)
endfunction()

find_program(QUARN_NODE node HINTS ${CMAKE_SOURCE_DIR}/.tools/node/bin VALIDATOR quarn_node_fits)
if(NOT QUARN_NODE)
  message(FATAL_ERROR "The web UI needs Node.js 20.19 or later (22.12 or later on the 22 line): "
                      "run scripts/setup.sh, which installs one into .tools/node when the "
                      "machine's own is older")
endif()
# npm beside that node, so that both are of one installation.
get_filename_component(quarn_node_dir ${QUARN_NODE} DIRECTORY)
find_program(QUARN_NPM npm HINTS ${quarn_node_dir} REQUIRED)
