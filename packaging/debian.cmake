# Run by cpack on the staged tree of the Debian package, before the package
# is made: puts the installed files in the form that Debian's policy asks
# for. The licence is the package's copyright file, and the manual page is
# compressed the way Debian's tools compress it.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docs "${root}/share/doc/stackmenu")
file(RENAME "${docs}/LICENSE" "${docs}/copyright")
execute_process(COMMAND gzip -9n "${root}/share/man/man1/stackmenu.1"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip of the manual page failed: ${result}")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog" "${docs}/changelog"
               COPYONLY)
execute_process(COMMAND gzip -9n "${docs}/changelog" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip of the changelog failed: ${result}")
endif()
