# Installs the build into a scratch prefix, stripped, as the README says,
# and checks that the program, its manual page and its licence land where
# they belong.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
#
# An install writes the list of what it put in place into the build folder,
# as install_manifest.txt, which the README's uninstall reads: this check
# leaves that list as the user's own install wrote it, or absent. So it
# installs the one component that every install rule of the program is in
# (CMake's default, Unspecified), whose list is a file of its own, and puts
# that file back as it was.
set(component Unspecified)
set(manifest "${BUILD_DIR}/install_manifest.txt")
set(own_manifest "${BUILD_DIR}/install_manifest_${component}.txt")

# The text of the file at path, after "held:", or empty when there is none.
function(read_held path var)
  set(text "")
  if(EXISTS "${path}")
    file(READ "${path}" text)
    string(PREPEND text "held:")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

read_held("${manifest}" manifest_was)
read_held("${own_manifest}" own_manifest_was)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
                        --prefix "${PREFIX}" --strip --component ${component}
                RESULT_VARIABLE result)
if(own_manifest_was MATCHES "^held:(.*)$")
  file(WRITE "${own_manifest}" "${CMAKE_MATCH_1}")
else()
  file(REMOVE "${own_manifest}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
read_held("${manifest}" manifest_is)
if(NOT manifest_is STREQUAL manifest_was)
  message(FATAL_ERROR "the check changed ${manifest}: the list of what a "
                      "user's install put in place, which the uninstall reads")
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
