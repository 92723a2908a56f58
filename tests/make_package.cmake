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

# The release's day that the package stamps, in seconds from 1970, as the
# build's package configuration gives it, into out; string(TIMESTAMP) gives
# that time from here on.
function(release_epoch out)
  file(STRINGS "${BUILD_DIR}/CPackConfig.cmake" epoch
       REGEX "^set\\(CPACK_STACKMENU_EPOCH ")
  string(REGEX REPLACE "[^0-9]" "" epoch "${epoch}")
  if(NOT epoch)
    message(FATAL_ERROR "${BUILD_DIR}/CPackConfig.cmake gives no release day")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

# The little-endian number of bytes bytes at offset in the caller's hex (a
# file's bytes, as file(READ ... HEX) gives them), into out.
function(number_at offset bytes out)
  set(digits "")
  math(EXPR last "${bytes} - 1")
  foreach(i RANGE ${last})
    math(EXPR at "(${offset} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    set(digits "${byte}${digits}")
  endforeach()
  math(EXPR value "0x${digits}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# The text of length bytes at offset in the caller's hex, which must be
# printable ASCII, into out.
function(text_at offset length out)
  set(text "")
  math(EXPR last "${length} - 1")
  foreach(i RANGE ${last})
    math(EXPR at "(${offset} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR code "0x${byte}")
    if(code LESS 32 OR code GREATER 126)
      message(FATAL_ERROR "a name in the zip is not printable ASCII: ${text}")
    endif()
    string(ASCII ${code} char)
    string(APPEND text "${char}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Checks that the zip at path is written as the packages' zips are
# (packaging/zip.py), and as FreeDOS's package manager reads a zip: it
# walks the local headers from the first, taking each entry's size and
# checksum from its header, and so needs them there, not after the data;
# no entry is encrypted or a directory, or carries an extra field (the
# builder's owner, modes or times); the entries are in the order of their
# names, each deflated or stored and stamped with the build's release day
# (as CPackConfig.cmake gives it, in seconds); and the central directory
# that follows marks the same entries, in the same order, as written on
# MS-DOS. The names go into the variable named by out.
function(check_zip_layout path out)
  release_epoch(epoch)
  foreach(field Y m d H M S)
    string(TIMESTAMP ${field} "%${field}" UTC)
    string(REGEX REPLACE "^0(.)" "\\1" ${field} "${${field}}")
  endforeach()
  math(EXPR dos_date "((${Y} - 1980) << 9) | (${m} << 5) | ${d}")
  math(EXPR dos_time "(${H} << 11) | (${M} << 5) | (${S} / 2)")

  file(READ "${path}" hex HEX)
  set(at 0)
  set(names "")
  number_at(${at} 4 signature)
  while(signature EQUAL 67324752) # PK 3 4, a local header
    number_at(${at}+6 2 flags)
    number_at(${at}+8 2 method)
    number_at(${at}+10 2 time)
    number_at(${at}+12 2 date)
    number_at(${at}+14 4 crc)
    number_at(${at}+18 4 packed)
    number_at(${at}+22 4 size)
    number_at(${at}+26 2 name_length)
    number_at(${at}+28 2 extra_length)
    text_at(${at}+30 ${name_length} name)
    list(APPEND names "${name}")
    math(EXPR late_or_encrypted "${flags} & 9")
    if(late_or_encrypted)
      message(FATAL_ERROR "${name}: its size and checksum are not in its "
                          "header, or it is encrypted (flags ${flags})")
    endif()
    if(NOT (method EQUAL 8 OR method EQUAL 0) OR extra_length)
      message(FATAL_ERROR "${name}: method ${method}, ${extra_length} bytes "
                          "of extra fields")
    endif()
    if(name MATCHES "/$" OR (size AND NOT crc))
      message(FATAL_ERROR "${name}: a directory, or a file with no checksum")
    endif()
    if(NOT date EQUAL dos_date OR NOT time EQUAL dos_time)
      message(FATAL_ERROR "${name}: stamped ${date} ${time}, not the "
                          "release's day (${dos_date} ${dos_time})")
    endif()
    math(EXPR at "${at} + 30 + ${name_length} + ${packed}")
    number_at(${at} 4 signature)
  endwhile()
  if(NOT signature EQUAL 33639248) # PK 1 2, the central directory
    message(FATAL_ERROR "after ${names}: no local header or central directory"
                        " where the sizes in the headers lead")
  endif()
  set(sorted ${names})
  list(SORT sorted)
  if(NOT sorted STREQUAL names)
    message(FATAL_ERROR "the entries are not in the order of their names: "
                        "${names}")
  endif()
  foreach(wanted IN LISTS names)
    number_at(${at} 4 signature)
    number_at(${at}+4 2 made_by)
    number_at(${at}+28 2 name_length)
    number_at(${at}+30 2 extra_length)
    number_at(${at}+32 2 comment_length)
    text_at(${at}+46 ${name_length} name)
    math(EXPR host "${made_by} >> 8")
    if(NOT signature EQUAL 33639248 OR NOT name STREQUAL wanted OR host OR
       extra_length)
      message(FATAL_ERROR "the central directory's entry for ${wanted} is "
                          "${name}, made on system ${host}, with "
                          "${extra_length} bytes of extra fields")
    endif()
    math(EXPR at
         "${at} + 46 + ${name_length} + ${extra_length} + ${comment_length}")
  endforeach()
  number_at(${at} 4 signature)
  if(NOT signature EQUAL 101010256) # PK 5 6, its end
    message(FATAL_ERROR "the central directory holds more than ${names}")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
