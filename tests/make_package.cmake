# Makes a package of the build in BUILD_DIR with cpack's generator into the
# emptied folder SCRATCH, for the package checks; the package's path goes
# into the variable named by out, found by the pattern of its file name.
function(make_package generator pattern out)
  file(REMOVE_RECURSE "${SCRATCH}")
  file(MAKE_DIRECTORY "${SCRATCH}")
  execute_process(COMMAND cpack --config "${BUILD_DIR}/CPackConfig.cmake"
                          -G ${generator} -B "${SCRATCH}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${result}\n${log}")
  endif()
  file(GLOB found "${SCRATCH}/${pattern}")
  list(LENGTH found n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "no ${pattern} in ${SCRATCH}")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Makes the package as make_package() does and unpacks it into
# SCRATCH/unpacked, whose path goes into the variable named by out; the
# package's own path goes into the one named by package.
function(unpack_package generator pattern package out)
  make_package(${generator} "${pattern}" made)
  set(unpacked "${SCRATCH}/unpacked")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${made}"
                  WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${made}")
  endif()
  set(${package} "${made}" PARENT_SCOPE)
  set(${out} "${unpacked}" PARENT_SCOPE)
endfunction()
