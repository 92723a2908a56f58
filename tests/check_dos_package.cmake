# Makes the DOS package into a scratch folder and checks it as FreeDOS lays
# out its packages and its package manager reads them: named as FreeDOS's
# repositories name a package (at most 8 letters, digits or _, in lower
# case), written as every package's zip is (check_zip_layout()), the
# program in BIN, the texts in DOC\STACKMEN, the package's entry in APPINFO
# with every field of an LSM entry, the source in SOURCE\STACKMEN (a zip of
# the source tree, which keeps its names as they are), every name 8.3 in
# capitals, every text with CR LF line ends and lines of at most 79 columns
# (so that TYPE shows no blank line after one), and a screen long (23
# lines, so that TYPE shows it whole under the command that typed it), the
# licence among them, and what the texts say of the package itself.
# Run as: cmake -DBUILD_DIR=... -DSCRATCH=... -DVERSION=... -P check_dos_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/make_package.cmake)
unpack_package(ZIP "*.zip" zip unpacked)
get_filename_component(name "${zip}" NAME_WE)
get_filename_component(file_name "${zip}" NAME)
string(LENGTH "${name}" length)
if(NOT file_name MATCHES "^[a-z0-9_]+\\.zip$" OR length GREATER 8)
  message(FATAL_ERROR "the package is not named as FreeDOS names one: "
                      "${file_name}")
endif()
check_zip_layout("${zip}" entries)

file(GLOB_RECURSE files RELATIVE "${unpacked}" "${unpacked}/*")
list(SORT files)
# (FreeDOS's package manager finds the package's entry by the package's
# name, in APPINFO.)
string(TOUPPER "${name}" entry)
set(expected APPINFO/${entry}.LSM BIN/STACKMEN.COM DOC/STACKMEN/LICENSE.TXT
             DOC/STACKMEN/README.TXT DOC/STACKMEN/SCRIPTS.TXT
             DOC/STACKMEN/USING.TXT SOURCE/STACKMEN/SOURCES.ZIP)
if(NOT files STREQUAL "${expected}" OR NOT entries STREQUAL "${expected}")
  message(FATAL_ERROR "the package holds: ${files}")
endif()
foreach(path ${files})
  string(REPLACE "/" ";" parts "${path}")
  foreach(part ${parts})
    set(base "")
    set(ext "")
    if(part MATCHES "^([A-Z0-9_]+)(\\.([A-Z0-9_]+))?$")
      set(base "${CMAKE_MATCH_1}")
      set(ext "${CMAKE_MATCH_3}")
    endif()
    string(LENGTH "${base}" base_length)
    string(LENGTH "${ext}" ext_length)
    if(base_length EQUAL 0 OR base_length GREATER 8 OR ext_length GREATER 3)
      message(FATAL_ERROR "${path} is not an 8.3 name in capitals")
    endif()
  endforeach()
endforeach()

# (Read as hexadecimal: file(READ) would drop the CRs.)
foreach(text APPINFO/STACKMEN.LSM DOC/STACKMEN/LICENSE.TXT
             DOC/STACKMEN/README.TXT DOC/STACKMEN/SCRIPTS.TXT
             DOC/STACKMEN/USING.TXT)
  file(READ "${unpacked}/${text}" hex HEX)
  string(REGEX MATCHALL ".." bytes "${hex}")
  set(lines "")
  set(line "")
  set(previous "")
  foreach(byte IN LISTS bytes)
    if(byte STREQUAL "0a" AND NOT previous STREQUAL "0d")
      message(FATAL_ERROR "${text} has a line feed without a carriage return")
    endif()
    if(previous STREQUAL "0d" AND NOT byte STREQUAL "0a")
      message(FATAL_ERROR "${text} has a carriage return without a line feed")
    endif()
    if(byte STREQUAL "0a")
      list(APPEND lines "${line}")
      set(line "")
    elseif(NOT byte STREQUAL "0d")
      string(APPEND line "x")
    endif()
    set(previous "${byte}")
  endforeach()
  list(LENGTH lines count)
  if(text MATCHES "/(README|USING|SCRIPTS)\\.TXT$" AND count GREATER 23)
    message(FATAL_ERROR "${text} is longer than a screen: ${count} lines")
  endif()
  foreach(l IN LISTS lines)
    string(LENGTH "${l}" width)
    if(width GREATER 79)
      message(FATAL_ERROR "${text} has a line wider than a screen")
    endif()
  endforeach()
endforeach()

# The texts name the zip as it is named, which a case-sensitive host needs,
# say where FreeDOS's package manager puts each part, and name every
# processor that the program refuses.
foreach(text README USING SCRIPTS)
  file(READ "${unpacked}/DOC/STACKMEN/${text}.TXT" words)
  string(REGEX REPLACE "[\r\n ]+" " " words "${words}")
  string(REGEX MATCHALL "[Ss][Tt][Aa][Cc][Kk][Mm][Ee][Nn]\\.[Zz][Ii][Pp]" zips
         "${words}")
  foreach(z IN LISTS zips)
    if(NOT z STREQUAL "${name}.zip")
      message(FATAL_ERROR "${text}.TXT names the zip ${z}, not ${name}.zip")
    endif()
  endforeach()
  if(words MATCHES "8086" AND NOT words MATCHES "8086, 186 or 286")
    message(FATAL_ERROR "${text}.TXT does not name the 8086, 186 and 286")
  endif()
  if(text STREQUAL "README")
    foreach(place BIN DOC\\STACKMEN SOURCE\\STACKMEN APPINFO)
      string(FIND "${words}" "%DOSDIR%\\${place}" at)
      if(at LESS 0)
        message(FATAL_ERROR "README.TXT does not say that FreeDOS puts a "
                            "part in %DOSDIR%\\${place}")
      endif()
    endforeach()
  endif()
endforeach()

file(READ "${unpacked}/DOC/STACKMEN/LICENSE.TXT" licence)
if(NOT licence MATCHES "MIT License")
  message(FATAL_ERROR "LICENSE.TXT is not the licence")
endif()
file(READ "${unpacked}/APPINFO/STACKMEN.LSM" lsm) # line feeds only, now
if(NOT lsm MATCHES "^Begin3\n" OR NOT lsm MATCHES "\nEnd\n$")
  message(FATAL_ERROR "STACKMEN.LSM is not an LSM entry:\n${lsm}")
endif()
foreach(field Title Version Entered-date Description Keywords Author
              Maintained-by Primary-site Platforms Copying-policy)
  if(NOT lsm MATCHES "\n${field}: +[^ \n][^\n]*\n")
    message(FATAL_ERROR "STACKMEN.LSM has no ${field}:\n${lsm}")
  endif()
endforeach()
if(NOT lsm MATCHES "\nVersion: +${VERSION}\n" OR
   NOT lsm MATCHES "\nEntered-date: +[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\n")
  message(FATAL_ERROR "STACKMEN.LSM has the wrong version or date:\n${lsm}")
endif()

# The source: the tree of the build's source folder, under
# stackmenu-<version>/, each file as it is there, written on Unix so that
# what may run there (debian/rules) is marked so, and no build folder.
file(STRINGS "${BUILD_DIR}/CMakeCache.txt" source_dir
     REGEX "^stackmenu_SOURCE_DIR:STATIC=")
string(REGEX REPLACE "^[^=]*=" "" source_dir "${source_dir}")
set(sources "${SCRATCH}/sources")
file(MAKE_DIRECTORY "${sources}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf
                        "${unpacked}/SOURCE/STACKMEN/SOURCES.ZIP"
                WORKING_DIRECTORY "${sources}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot unpack SOURCES.ZIP")
endif()
file(GLOB_RECURSE source_files RELATIVE "${sources}" "${sources}/*")
foreach(path IN LISTS source_files)
  if(NOT path MATCHES "^stackmenu-${VERSION}/" OR
     path MATCHES "^[^/]*/(build|obj-)")
    message(FATAL_ERROR "SOURCES.ZIP holds ${path}")
  endif()
endforeach()
foreach(path CMakeLists.txt CMakePresets.json LICENSE src/main.cpp
             dos/program.cmake packaging/dos/README.TXT debian/rules)
  set(packed "${sources}/stackmenu-${VERSION}/${path}")
  if(NOT EXISTS "${packed}")
    message(FATAL_ERROR "SOURCES.ZIP does not hold ${path}")
  endif()
  file(SHA256 "${packed}" packed_hash)
  file(SHA256 "${source_dir}/${path}" source_hash)
  if(NOT packed_hash STREQUAL source_hash)
    message(FATAL_ERROR "SOURCES.ZIP's ${path} is not the source's")
  endif()
endforeach()
execute_process(COMMAND test -x "${sources}/stackmenu-${VERSION}/debian/rules"
                RESULT_VARIABLE not_executable)
if(not_executable)
  message(FATAL_ERROR "SOURCES.ZIP's debian/rules is not executable")
endif()
