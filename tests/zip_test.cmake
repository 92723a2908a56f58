# A test that makes the users' zip of this build and checks what it holds:
# files (every file, sorted, between commas), and texts (the licence first)
# with CR LF line ends. See check_zip.cmake.
function(add_zip_test name pattern files texts)
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/zip-check
                   -DZIP=${pattern} -DFILES=${files} -DTEXTS=${texts}
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_zip.cmake)
  # cpack stages every package of a build in one folder of the build's.
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK cpack)
endfunction()
