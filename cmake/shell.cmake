# The window: the web UI's build, the table that embeds it, the icons, the
# GTK shell and the quarn program. Only quarn_shell_gtk links GTK and WebKit.

pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
include(${CMAKE_SOURCE_DIR}/cmake/node.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/icons.cmake)

add_executable(quarn-embed src/tools/quarn_embed.cpp)
target_link_libraries(quarn-embed PRIVATE PkgConfig::BROTLIENC)

set(QUARN_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(QUARN_WEB_OUT ${CMAKE_BINARY_DIR}/web/dist)
set(QUARN_WEB_STAMP ${CMAKE_BINARY_DIR}/web/build.stamp)
# The test-hooks build's page lets the window tests reach the shell module.
if(QUARN_TEST_HOOKS)
  set(QUARN_WEB_MODE hooks)
else()
  set(QUARN_WEB_MODE production)
endif()

# npm ci leaves node_modules/.package-lock.json; a changed lock file installs again.
# The script skips npm ci when setup (or the other build tree) just did it.
add_custom_command(
  OUTPUT ${QUARN_WEB_DIR}/node_modules/.package-lock.json
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/web_packages.sh ${QUARN_NPM}
  WORKING_DIRECTORY ${QUARN_WEB_DIR}
  DEPENDS ${QUARN_WEB_DIR}/package.json ${QUARN_WEB_DIR}/package-lock.json
  COMMENT "Installing the web UI's packages" VERBATIM)

# The page's types of every reply, argument and event, from the native
# side's tables (quarn-typegen). Written into the sources, where the type
# check, Vitest and ESLint find it, and rewritten only when it changes; git
# does not keep it.
set(QUARN_WEB_TYPES ${QUARN_WEB_DIR}/src/store/types/generated.ts)
add_custom_command(
  OUTPUT ${QUARN_WEB_TYPES}
  COMMAND quarn-typegen ${QUARN_WEB_TYPES}
  DEPENDS quarn-typegen
  COMMENT "Writing the web UI's types" VERBATIM)
add_custom_target(quarn_web_types DEPENDS ${QUARN_WEB_TYPES})

file(GLOB_RECURSE QUARN_WEB_SOURCES CONFIGURE_DEPENDS
  ${QUARN_WEB_DIR}/src/* ${QUARN_WEB_DIR}/public/*)
list(REMOVE_ITEM QUARN_WEB_SOURCES ${QUARN_WEB_TYPES})
add_custom_command(
  OUTPUT ${QUARN_WEB_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env QUARN_WEB_OUT=${QUARN_WEB_OUT} QUARN_COSMETICS_HOST=${QUARN_COSMETICS_HOST}
          ${QUARN_NPM} run --silent build -- --mode ${QUARN_WEB_MODE} --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${QUARN_WEB_STAMP}
  WORKING_DIRECTORY ${QUARN_WEB_DIR}
  DEPENDS ${QUARN_WEB_SOURCES} ${QUARN_WEB_TYPES} ${QUARN_WEB_DIR}/index.html ${QUARN_WEB_DIR}/vite.config.ts
          ${QUARN_WEB_DIR}/tsconfig.json ${QUARN_WEB_DIR}/node_modules/.package-lock.json
  COMMENT "Building the web UI" VERBATIM)

set(QUARN_WEB_TABLE ${CMAKE_BINARY_DIR}/generated/web_assets.cpp)
add_custom_command(
  OUTPUT ${QUARN_WEB_TABLE}
  COMMAND quarn-embed ${QUARN_WEB_OUT} ${QUARN_WEB_TABLE}
  DEPENDS quarn-embed ${QUARN_WEB_STAMP}
  COMMENT "Embedding the web UI" VERBATIM)
add_library(quarn_web_assets STATIC ${QUARN_WEB_TABLE})
target_link_libraries(quarn_web_assets PUBLIC quarn_core)

file(GLOB QUARN_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/gtk/*.cpp)
# The shell's layer, and with it everything below.
get_target_property(quarn_below_shell quarn_shell QUARN_BELOW)
quarn_layer_library(quarn_shell_gtk SOURCES ${QUARN_SHELL_SOURCES} ${QUARN_ICONS_RESOURCE}
  BELOW ${quarn_below_shell} quarn_shell USES PkgConfig::GTK3 PkgConfig::WEBKIT)

add_executable(quarn src/main.cpp)
target_link_libraries(quarn PRIVATE quarn_shell_gtk quarn_web_assets quarn_core)

if(QUARN_BUILD_TESTS)
  add_test(NAME web_unit COMMAND ${QUARN_NPM} run --silent test WORKING_DIRECTORY ${QUARN_WEB_DIR})
  # The web sources' imports point down the table in web/layers.txt.
  add_test(NAME web_layers COMMAND ${QUARN_NODE} --test ${CMAKE_SOURCE_DIR}/tests/architecture/web_layers.test.mjs)
  # The page's types are the native side's: they check as written, and a
  # planted mismatch (a record's member, a command's argument or reply, a
  # shell operation's argument, an event's payload) fails the check where the
  # page uses it.
  add_test(NAME web_types COMMAND ${QUARN_NODE} --test ${CMAKE_SOURCE_DIR}/tests/architecture/typegen_rename.test.mjs)
  # The React hooks rules (web/eslint.config.js).
  add_test(NAME web_lint COMMAND ${QUARN_NPM} run --silent lint WORKING_DIRECTORY ${QUARN_WEB_DIR})
  # Rough seconds on 2 cores, for a fresh tree's first order (the longest first).
  set_tests_properties(web_unit PROPERTIES COST 240)
  set_tests_properties(web_types PROPERTIES COST 130)
  set_tests_properties(web_lint PROPERTIES COST 40)
endif()
