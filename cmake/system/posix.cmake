# The program for this machine and its kind: termios, terminfo and signals.
# It installs with its manual page and licence, and cpack makes a Debian
# package of it.
find_path(TERMINFO_INCLUDE_DIR term.h REQUIRED)
find_library(TERMINFO_LIBRARY NAMES tinfo ncurses REQUIRED)
target_sources(stackmenu_core PRIVATE src/console_posix.cpp)
target_include_directories(stackmenu_core PRIVATE ${TERMINFO_INCLUDE_DIR})
target_link_libraries(stackmenu_core PRIVATE ${TERMINFO_LIBRARY})

# Debian builds its packages with the flags that dpkg-buildflags gives; with
# this option (the debian preset) the program and its tests are built with
# them too, every hardening feature on: fortified functions, the stack
# protector, full RELRO and immediate binding.
option(STACKMENU_DEBIAN_FLAGS
       "Build with Debian's flags for packages, hardening=+all" OFF)
if(STACKMENU_DEBIAN_FLAGS)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env
                            DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE ${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS " ${CPPFLAGS} ${CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${LDFLAGS}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${LDFLAGS}")
  string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${LDFLAGS}")
endif()

include(GNUInstallDirs)
install(TARGETS stackmenu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/stackmenu.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_subdirectory(bench)

# cpack makes the Debian package, stackmenu_<version>_<arch>.deb. Its files
# are the installed ones, put in Debian's form by a script run on the staged
# tree: the manual page compressed, the licence as copyright, and the
# package's changelog.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "the stackmenu authors <maintainers@users.noreply.c-seed-996b0130.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The first line, the synopsis, is CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "stackmenu keeps a last-in, first-out stack of short words in memory and
offers a numbered menu to work on it: push a word, pop the top one, list
them from the top down, or exit. It works the same at a terminal and
scripted through pipes.")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian.cmake)
include(CPack)

if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
