# Runs clang-format over every native source and fails on the first drift,
# naming the file and line (clang-format --dry-run --Werror).
file(GLOB_RECURSE sources
  ${ROOT}/src/*.cpp ${ROOT}/src/*.hpp ${ROOT}/src/*.inl
  ${ROOT}/tests/*.cpp ${ROOT}/tests/*.hpp ${ROOT}/tests/*.inl
  ${ROOT}/bench/*.cpp ${ROOT}/bench/*.hpp
  ${ROOT}/fuzz/*.cpp ${ROOT}/fuzz/*.hpp)
list(LENGTH sources count)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
  WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${out}\nSome native sources drift from .clang-format; run clang-format -i on them.")
endif()
message(STATUS "${count} native sources keep the format")
