# Setup's checkout part in a checkout of the test's own: the Node.js tarballs
# checked against the registry's integrity, the .tools/node wrappers, and
# npm ci only when the lock file is newer than what it installed.
add_test(NAME setup_node_and_web_packages
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/node_and_web_packages_test.sh ${CMAKE_SOURCE_DIR})
