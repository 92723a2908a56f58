# The tests' support library for running programs (process.cpp), as every
# build of the tests (and the benchmark) makes it. With PROGRAM, testing_support::program() names
# the program under test (program.cpp); without, the library runs commands
# only.
function(add_test_support name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM" "")
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_library(${name} STATIC ${dir}/process.cpp)
  if(arg_PROGRAM)
    target_sources(${name} PRIVATE ${dir}/program.cpp)
    target_compile_definitions(${name} PRIVATE
                               STACKMENU_PATH="${arg_PROGRAM}")
  endif()
  target_include_directories(${name} PUBLIC ${dir})
  target_link_libraries(${name} PUBLIC util) # openpty()
endfunction()
