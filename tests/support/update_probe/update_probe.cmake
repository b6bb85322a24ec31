# The program a test update brings: a small x86-64 executable that records
# how it was started.
add_executable(quarn-update-probe ${CMAKE_CURRENT_LIST_DIR}/update_probe.cpp)
# For the version note only; the probe links nothing of the program.
target_include_directories(quarn-update-probe PRIVATE ${CMAKE_SOURCE_DIR}/src)
add_dependencies(quarn_test_support quarn-update-probe)
target_compile_definitions(quarn_test_support PUBLIC
  QUARN_UPDATE_PROBE="$<TARGET_FILE:quarn-update-probe>")
