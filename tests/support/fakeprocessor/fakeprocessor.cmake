# The stand-in installer processor: a jar whose manifest names its main class,
# as an installer's processor jars do. See FakeProcessor.java for its steps.
find_program(JAVAC javac REQUIRED)
find_program(JAR_TOOL jar REQUIRED)
set(FAKEPROCESSOR_SRC ${CMAKE_CURRENT_LIST_DIR}/FakeProcessor.java)
set(FAKEPROCESSOR_CLASSES ${CMAKE_CURRENT_BINARY_DIR}/fakeprocessor)
set(FAKEPROCESSOR_JAR ${CMAKE_CURRENT_BINARY_DIR}/fakeprocessor.jar)
add_custom_command(
  OUTPUT ${FAKEPROCESSOR_JAR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FAKEPROCESSOR_CLASSES}
  COMMAND ${JAVAC} -nowarn --release 17 -d ${FAKEPROCESSOR_CLASSES} ${FAKEPROCESSOR_SRC}
  COMMAND ${JAR_TOOL} --create --file ${FAKEPROCESSOR_JAR}
          --main-class quarn.test.FakeProcessor -C ${FAKEPROCESSOR_CLASSES} .
  DEPENDS ${FAKEPROCESSOR_SRC}
  COMMENT "Compiling the fake processor")
add_custom_target(fakeprocessor DEPENDS ${FAKEPROCESSOR_JAR})
add_dependencies(quarn_test_support fakeprocessor)
target_compile_definitions(quarn_test_support PUBLIC QUARN_FAKEPROCESSOR_JAR="${FAKEPROCESSOR_JAR}")
