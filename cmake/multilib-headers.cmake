# The 32-bit configuration of the C++ headers (Debian's g++-multilib), which
# the DOS build's -m16 needs: the one of the compiler's own version, for its
# own target. Included by the DOS toolchain; run as a script
# (cmake -P cmake/multilib-headers.cmake) it says whether g++ has them, as
# CI asks before it installs them.
function(find_32bit_cxx_config compiler out)
  execute_process(COMMAND ${compiler} -dumpversion
                  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${compiler} -dumpmachine
                  OUTPUT_VARIABLE machine OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^[0-9]+" major "${version}")
  set(dir /usr/include/${machine}/c++/${major}/32)
  if(major AND machine AND IS_DIRECTORY ${dir})
    set(${out} ${dir} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  find_32bit_cxx_config(g++ dir)
  if(NOT dir)
    message(FATAL_ERROR "g++ has no 32-bit C++ headers: install g++-multilib")
  endif()
  message(STATUS "32-bit C++ headers: ${dir}")
endif()
