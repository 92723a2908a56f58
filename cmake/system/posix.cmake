# The program for this machine and its kind: termios, terminfo and signals.
# It installs with its manual page and licence; debian/ makes the Debian
# package of that install.
find_path(TERMINFO_INCLUDE_DIR term.h REQUIRED)
find_library(TERMINFO_LIBRARY NAMES tinfo ncurses REQUIRED)
target_sources(stackmenu_core PRIVATE src/console_posix.cpp)
# Lines end with a line feed. A record is its 20 bytes of text and its link,
# at the link's alignment.
set(link ${CMAKE_SIZEOF_VOID_P})
math(EXPR record_bytes "(20 + ${link} - 1) / ${link} * ${link} + ${link}")
target_compile_definitions(stackmenu_core PRIVATE STACKMENU_CRLF=0
                           STACKMENU_RECORD_BYTES=${record_bytes})
target_include_directories(stackmenu_core PRIVATE ${TERMINFO_INCLUDE_DIR})
target_link_libraries(stackmenu_core PRIVATE ${TERMINFO_LIBRARY})

include(GNUInstallDirs)
install(TARGETS stackmenu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/stackmenu.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The benchmark is built by its own target (bench), never by default: the
# program and its tests are what the default build makes.
add_subdirectory(bench EXCLUDE_FROM_ALL)
if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
