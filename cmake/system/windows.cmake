# The program for Windows, cross-built with mingw-w64 (the windows preset):
# the Win32 console API. What a Windows user downloads is a zip,
# stackmenu-<version>-win64.zip, with the program, the licence and a text for
# Windows users. The tests run the program under wine.
target_sources(stackmenu_core PRIVATE src/console_windows.cpp)
# Lines end with a line feed. A record is its 20 bytes of text and its
# 8-byte link, at the link's alignment.
target_compile_definitions(stackmenu_core PRIVATE STACKMENU_CRLF=0
                           STACKMENU_RECORD_BYTES=32)
# A console program that needs no DLL beyond those Windows ships. The link
# time in its header is the release's day (the linker takes it from
# SOURCE_DATE_EPOCH), so that two builds of a commit are the same bytes.
target_link_options(stackmenu PRIVATE -static)
set_target_properties(stackmenu PROPERTIES CXX_LINKER_LAUNCHER
  "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${STACKMENU_EPOCH}")

# Its version, product and licence as Windows shows them, and its manifest.
enable_language(RC)
configure_file(packaging/windows/stackmenu.exe.manifest.in
               stackmenu.exe.manifest @ONLY)
configure_file(packaging/windows/stackmenu.rc.in stackmenu.rc @ONLY)
target_sources(stackmenu PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/stackmenu.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/stackmenu.rc
  PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/stackmenu.exe.manifest)

# The texts with the line ends that every Windows editor shows right. The
# program in the zip is stripped of its symbols.
configure_file(packaging/windows/README.txt README.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(TARGETS stackmenu RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt
              ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
include(packaging/zip_package.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "stackmenu-${PROJECT_VERSION}-win64")
include(CPack)

if(BUILD_TESTING)
  add_subdirectory(tests/wine) # the Linux test drivers, run under wine
endif()
