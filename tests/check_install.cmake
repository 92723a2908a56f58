# Installs the build into a scratch prefix, stripped, as the README says,
# and checks that the program, its manual page and its licence land where
# they belong.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
                        --prefix "${PREFIX}" --strip
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(path bin/stackmenu share/man/man1/stackmenu.1
             share/doc/stackmenu/LICENSE)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "install did not put ${path} in place")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/stackmenu" INPUT_FILE /dev/null
                OUTPUT_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT out MATCHES "^Your Options : \n")
  message(FATAL_ERROR "the installed program does not run: ${result}")
endif()
