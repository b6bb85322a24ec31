# A call a place may not make stops the build: each case plants one source in
# the small tree and builds it with the project's own rules (cmake/layers.cmake).
# Cases: name|folder planted into|the texts the failed build must name, each
# after a "|".
set(planted_link_cases
  "util_calls_curl|util|libquarn_util_link_check.so|curl_easy_init"
  "util_calls_libzip|util|libquarn_util_link_check.so|zip_open"
  "net_calls_libzip|net|libquarn_net_link_check.so|zip_open"
  "util_calls_net|util|libquarn_util_link_check.so|fetch_page"
  "auth_calls_servers|auth|libquarn_auth_link_check.so|ping_server"
  "outside_every_place|web|Sources in no place of src/layers.txt")
if(QUARN_HAVE_MOLD)
  set(planted_link_flags -fuse-ld=mold)
endif()
set(planted_link_run ${CMAKE_CURRENT_LIST_DIR}/run.cmake)
set(planted_link_work ${CMAKE_CURRENT_BINARY_DIR}/planted_links)

add_test(NAME planted_links.none COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}
  -DWORK=${planted_link_work}/none -DLINKER_FLAGS=${planted_link_flags} -P ${planted_link_run})
foreach(case ${planted_link_cases})
  string(REGEX MATCH "^([^|]+)\\|([^|]+)\\|(.*)$" fields "${case}")
  set(name ${CMAKE_MATCH_1})
  set(into ${CMAKE_MATCH_2})
  set(expect ${CMAKE_MATCH_3})
  add_test(NAME planted_links.${name} COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}
    -DWORK=${planted_link_work}/${name} -DPLANT=${name} -DINTO=${into} "-DEXPECT=${expect}"
    -DLINKER_FLAGS=${planted_link_flags} -P ${planted_link_run})
endforeach()
