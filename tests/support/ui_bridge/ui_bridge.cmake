# The loopback UI bridge for the browser tests: the real router and the
# window's asset and policy code behind an HTTP server. Test-hooks builds only.
add_executable(quarn-ui-bridge
  ${CMAKE_CURRENT_LIST_DIR}/ui_bridge_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_shell.cpp)
target_include_directories(quarn-ui-bridge PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quarn-ui-bridge PRIVATE quarn_web_assets quarn_core PkgConfig::HTTPLIB)

# The outside services' loopback stand-ins that the browser tests point the
# bridge at.
add_executable(quarn-test-services ${CMAKE_CURRENT_LIST_DIR}/test_services_main.cpp)
target_link_libraries(quarn-test-services PRIVATE quarn_test_support)
