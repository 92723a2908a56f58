# Makes the Debian package into a scratch folder, checks that it holds what
# it must, and runs the program it unpacks to.
# Run as: cmake -DBUILD_DIR=... -DSCRATCH=... -P check_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/make_package.cmake)
make_package(DEB "stackmenu_*_*.deb" deb)

execute_process(COMMAND dpkg-deb -c "${deb}" OUTPUT_VARIABLE contents
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed: ${result}")
endif()
foreach(path usr/bin/stackmenu usr/share/man/man1/stackmenu.1.gz
             usr/share/doc/stackmenu/copyright
             usr/share/doc/stackmenu/changelog.gz)
  string(FIND "${contents}" " ./${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not hold ${path}:\n${contents}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb -f "${deb}" Description
                OUTPUT_VARIABLE description)
if(NOT description MATCHES "^keep a stack of words")
  message(FATAL_ERROR "the package has no description: ${description}")
endif()

set(root "${SCRATCH}/root")
execute_process(COMMAND dpkg-deb -x "${deb}" "${root}" RESULT_VARIABLE result)
execute_process(COMMAND "${root}/usr/bin/stackmenu" INPUT_FILE /dev/null
                OUTPUT_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT out MATCHES "^Your Options : \n")
  message(FATAL_ERROR "the packaged program does not run: ${result}")
endif()
