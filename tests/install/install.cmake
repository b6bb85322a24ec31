# The desktop files as `cmake --install` lays them out (into a prefix of the
# test's own): desktop-file-validate, appstreamcli and the icons' sizes.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)
add_test(NAME installed_desktop_files
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/installed_files_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND})
