# The stand-in game: a small Java program the tests start as if it were the
# game. Its classes land in ${FAKEGAME_CLASSES} and in a jar beside them.
find_program(JAVAC javac REQUIRED)
find_program(JAR_TOOL jar REQUIRED)
set(FAKEGAME_SRC ${CMAKE_CURRENT_LIST_DIR}/FakeGame.java)
set(FAKEGAME_CLASSES ${CMAKE_CURRENT_BINARY_DIR}/fakegame)
set(FAKEGAME_JAR ${CMAKE_CURRENT_BINARY_DIR}/fakegame.jar)
add_custom_command(
  OUTPUT ${FAKEGAME_JAR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FAKEGAME_CLASSES}
  COMMAND ${JAVAC} -nowarn -d ${FAKEGAME_CLASSES} ${FAKEGAME_SRC}
  COMMAND ${JAR_TOOL} cf ${FAKEGAME_JAR} -C ${FAKEGAME_CLASSES} .
  DEPENDS ${FAKEGAME_SRC}
  COMMENT "Compiling the fake game")
add_custom_target(fakegame DEPENDS ${FAKEGAME_JAR})
add_dependencies(quarn_test_support fakegame)
target_compile_definitions(quarn_test_support PUBLIC
  QUARN_FAKEGAME_JAR="${FAKEGAME_JAR}" QUARN_FAKEGAME_CLASSES="${FAKEGAME_CLASSES}")
