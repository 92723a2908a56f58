# Makes a zip for users into a scratch folder and checks that it holds the
# program, the licence and the users' text, the texts with CR LF line ends,
# and that it is written as every package's zip is (check_zip_layout()).
# Run as: cmake -DBUILD_DIR=... -DSCRATCH=... -DZIP=<file name pattern>
#   -DFILES=<every file, sorted, between commas> -DTEXTS=<the texts, the
#   licence first> -P check_zip.cmake
string(REPLACE "," ";" FILES "${FILES}")
string(REPLACE "," ";" TEXTS "${TEXTS}")
include(${CMAKE_CURRENT_LIST_DIR}/make_package.cmake)
unpack_package(ZIP "${ZIP}" zip unpacked)
check_zip_layout("${zip}" entries)
file(GLOB_RECURSE files RELATIVE "${unpacked}" "${unpacked}/*")
list(SORT files)
if(NOT files STREQUAL "${FILES}")
  message(FATAL_ERROR "the zip holds: ${files}")
endif()
foreach(text ${TEXTS})
  file(READ "${unpacked}/${text}" hex HEX)
  string(REGEX MATCHALL ".." bytes "${hex}")
  set(previous "")
  foreach(byte IN LISTS bytes)
    if(byte STREQUAL "0a" AND NOT previous STREQUAL "0d")
      message(FATAL_ERROR "${text} has a line feed without a carriage return")
    endif()
    set(previous "${byte}")
  endforeach()
endforeach()
list(GET TEXTS 0 licence_file)
file(READ "${unpacked}/${licence_file}" licence)
if(NOT licence MATCHES "MIT License")
  message(FATAL_ERROR "${licence_file} is not the licence")
endif()
