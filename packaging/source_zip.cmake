# Makes OUTPUT, a zip of the project's source tree whose entries are under
# PREFIX (stackmenu-<version>/), for the DOS package's SOURCE\STACKMEN: the
# files that git has (those it tracks, and new ones that it does not
# ignore), as they are in the tree; in a tree that is not a git work tree
# of its own (an unpacked source package), every file but those of the
# build folders (build*, obj-* and BINARY_DIR).
# Run as: cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DOUTPUT=... -DPREFIX=...
#   -DPYTHON=... -DEPOCH=... -P source_zip.cmake
set(names "")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  RESULT_VARIABLE result OUTPUT_VARIABLE top
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(result EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
endif()
if(GIT AND result EQUAL 0 AND top STREQUAL source)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" -c core.quotepath=off
                          ls-files --cached --others --exclude-standard
                  RESULT_VARIABLE result OUTPUT_VARIABLE listing)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "git cannot list the files of ${SOURCE_DIR}")
  endif()
  string(REPLACE "\n" ";" listing "${listing}")
  foreach(name IN LISTS listing)
    # (A file deleted and not yet committed is listed, and left out.)
    if(NOT name STREQUAL "" AND EXISTS "${SOURCE_DIR}/${name}")
      list(APPEND names "${name}")
    endif()
  endforeach()
else()
  file(RELATIVE_PATH binary "${SOURCE_DIR}" "${BINARY_DIR}")
  file(GLOB_RECURSE listing RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
  foreach(name IN LISTS listing)
    string(FIND "${name}" "${binary}/" in_binary)
    if(NOT name MATCHES "^(build[^/]*|obj-[^/]*|\\.git)/" AND
       NOT in_binary EQUAL 0)
      list(APPEND names "${name}")
    endif()
  endforeach()
endif()
if(NOT names)
  message(FATAL_ERROR "no source files found in ${SOURCE_DIR}")
endif()
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/zip.py" --unix
                        --prefix "${PREFIX}" "${OUTPUT}" ${EPOCH}
                        "${SOURCE_DIR}" ${names}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zip.py could not make ${OUTPUT}: ${result}")
endif()
