# Run by cpack once it has made a package and before it copies it out
# (CPACK_POST_BUILD_SCRIPTS, set by zip_package.cmake): writes each zip
# again with zip.py, from the files that the zip holds, stamped with the
# release's day.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  set(unpacked "${CPACK_TOPLEVEL_DIRECTORY}/zip-files")
  file(REMOVE_RECURSE "${unpacked}")
  file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${unpacked}")
  file(GLOB_RECURSE names RELATIVE "${unpacked}" "${unpacked}/*")
  execute_process(COMMAND "${CPACK_STACKMENU_PYTHON}"
                          "${CMAKE_CURRENT_LIST_DIR}/zip.py" "${package}"
                          ${CPACK_STACKMENU_EPOCH} "${unpacked}" ${names}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zip.py could not write ${package} again: ${result}")
  endif()
endforeach()
