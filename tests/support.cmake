# The program that the tests run: the one that this build makes, unless
# STACKMENU_TEST_PROGRAM names another, such as an installed one (Debian's
# autopkgtest runs the tests against /usr/bin/stackmenu so); and at run
# time, where the environment's STACKMENU_TEST_PROGRAM is set, that one.
set(STACKMENU_TEST_PROGRAM "" CACHE FILEPATH
    "The program the tests run, if not the one this build makes")

# The tests' support library for running programs (process.cpp), as every
# build of the tests (and the benchmark) makes it. With PROGRAM (the built
# program), testing_support::program() names the program under test
# (program.cpp): that one, or STACKMENU_TEST_PROGRAM; without, the library
# runs commands only.
function(add_test_support name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM" "")
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_library(${name} STATIC ${dir}/process.cpp)
  if(arg_PROGRAM)
    set(program "${arg_PROGRAM}")
    if(STACKMENU_TEST_PROGRAM)
      set(program "${STACKMENU_TEST_PROGRAM}")
    endif()
    target_sources(${name} PRIVATE ${dir}/program.cpp)
    target_compile_definitions(${name} PRIVATE
                               STACKMENU_PATH="${program}")
  endif()
  target_include_directories(${name} PUBLIC ${dir})
  target_link_libraries(${name} PUBLIC util) # openpty()
endfunction()
