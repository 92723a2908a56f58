# Included by the Windows and DOS systems' files, before CPack: their
# package is a zip that is the same bytes whenever it is made of the same
# commit. cpack's ZIP generator gathers the files (stripped, where the
# system asks it); then packaging/zip.cmake writes the zip again with
# packaging/zip.py, in the order of the files' names, each stamped with the
# release's day (STACKMENU_EPOCH), with nothing of the builder's own (owner,
# modes, umask, time zone) and laid out as FreeDOS's package manager reads a
# zip. What cpack runs (the strip among it) is given the same day as
# SOURCE_DATE_EPOCH, by packaging/cpack_project.cmake.
find_program(STACKMENU_PYTHON NAMES python3 REQUIRED)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STACKMENU_PYTHON ${STACKMENU_PYTHON})
set(CPACK_STACKMENU_EPOCH ${STACKMENU_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/zip.cmake)
