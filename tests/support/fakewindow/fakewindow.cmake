# The stand-in game window of the capture tests, a small xcb program.
add_executable(quarn-fake-window ${CMAKE_CURRENT_LIST_DIR}/fake_window.cpp)
target_link_libraries(quarn-fake-window PRIVATE PkgConfig::XCB_CAPTURE)
add_dependencies(quarn_test_support quarn-fake-window)
target_compile_definitions(quarn_test_support PUBLIC
  QUARN_FAKE_WINDOW="$<TARGET_FILE:quarn-fake-window>")
