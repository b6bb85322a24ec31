# Browser tests: Debian's Chromium, driven by playwright-core from the web
# project's packages, against the loopback UI bridge. Test-hooks builds only.
include(${CMAKE_SOURCE_DIR}/cmake/node.cmake)
file(GLOB QUARN_BROWSER_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.test.mjs)
foreach(test_file ${QUARN_BROWSER_TESTS})
  get_filename_component(test_name ${test_file} NAME)
  string(REGEX REPLACE "\\.test\\.mjs$" "" test_name ${test_name})
  add_test(NAME browser_${test_name} COMMAND ${QUARN_NODE} --test ${test_file})
  # A browser, the bridge and the services mostly wait on the page but draw
  # in bursts, and two browsers on a 2-core machine starve each other past
  # their 30 s actions: three of ctest's slots each, so with the two extra
  # slots test.sh gives, a 2-core machine runs one browser beside one other
  # suite. There a run takes a few times what it takes on a big machine.
  # ctest starts a suite of three slots only when three are free at once,
  # which once the short suites fill the slots happens only as another
  # browser suite ends: so the browser suites come first of all (the two
  # longest first), each starting as the one before ends, beside the short
  # ones. Otherwise a small machine runs them one after another at the end,
  # with its other slots idle. (A tree that has run orders by the times it
  # measured instead.)
  set(cost 1000)
  set(slots 3)
  if(test_name STREQUAL "skins" OR test_name STREQUAL "walk")
    set(cost 2000)
  elseif(test_name STREQUAL "asset_files")
    # It talks to the bridge alone, with no browser: one slot, in the order
    # of the short suites.
    set(cost 0)
    set(slots 1)
  endif()
  set_tests_properties(browser_${test_name} PROPERTIES COST ${cost} TIMEOUT 1000 PROCESSORS ${slots} ENVIRONMENT
    "QUARN_UI_BRIDGE=$<TARGET_FILE:quarn-ui-bridge>;QUARN_TEST_SERVICES=$<TARGET_FILE:quarn-test-services>;QUARN_WEB_DIR=${CMAKE_SOURCE_DIR}/web;QUARN_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots")
endforeach()
