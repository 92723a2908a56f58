# Makes the Windows zip into a scratch folder and checks the program in it
# as a Windows user gets it: stripped of its symbols and debug sections,
# carrying its version resource (product, version, licence with the year of
# the release) and its manifest (the versions of Windows it was written
# for, its code page), and with the release's day as its link time, so that
# every build of a commit is the same bytes.
# Run as: cmake -DBUILD_DIR=... -DSCRATCH=... -DOBJDUMP=... -DVERSION=...
#   -P check_windows_program.cmake
include(${CMAKE_CURRENT_LIST_DIR}/make_package.cmake)
unpack_package(ZIP "stackmenu-*-win64.zip" zip unpacked)
set(exe "${unpacked}/stackmenu.exe")
if(NOT EXISTS "${exe}")
  message(FATAL_ERROR "no stackmenu.exe in ${zip}")
endif()

execute_process(COMMAND ${OBJDUMP} -h "${exe}" OUTPUT_VARIABLE sections
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read stackmenu.exe")
endif()
if(sections MATCHES "\\.debug|\\.stab|\\.symtab")
  message(FATAL_ERROR "stackmenu.exe is not stripped:\n${sections}")
endif()
if(NOT sections MATCHES "\\.rsrc")
  message(FATAL_ERROR "stackmenu.exe has no resources:\n${sections}")
endif()

# The version resource's texts are UTF-16: their letters with a NUL after
# each. The manifest is UTF-8.
function(utf16 text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()
release_epoch(epoch)
string(TIMESTAMP year "%Y" UTC)

file(READ "${exe}" bytes HEX)
# The link time: the PE header's TimeDateStamp, 8 bytes into the header
# whose offset the DOS header holds at 3Ch.
set(hex "${bytes}")
number_at(60 4 header)
number_at(${header}+8 4 stamp)
if(NOT stamp EQUAL epoch)
  message(FATAL_ERROR "stackmenu.exe's link time is ${stamp}, not the "
                      "release's day, ${epoch}")
endif()
foreach(text ProductVersion "${VERSION}" "MIT License" "stackmenu.exe"
             "Copyright (c) ${year} the stackmenu authors")
  utf16("${text}" wanted)
  string(FIND "${bytes}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the version resource does not say ${text}")
  endif()
endforeach()
foreach(text "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"
             "<activeCodePage" "requestedExecutionLevel level=\"asInvoker\"")
  string(HEX "${text}" wanted)
  string(FIND "${bytes}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manifest does not hold ${text}")
  endif()
endforeach()
