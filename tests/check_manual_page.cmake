# Formats the manual page PAGE (compressed with gzip, as it is installed,
# or not) with groff as man does, with every warning on, and fails on any
# warning or error groff gives.
# Run as: cmake -DGROFF=... -DPAGE=... -DSCRATCH=... -P check_manual_page.cmake
if(NOT EXISTS "${PAGE}")
  message(FATAL_ERROR "no manual page at ${PAGE}")
endif()
set(page "${PAGE}")
if(PAGE MATCHES "\\.gz$")
  file(MAKE_DIRECTORY "${SCRATCH}")
  set(page "${SCRATCH}/page.1")
  execute_process(COMMAND gzip -dc "${PAGE}" OUTPUT_FILE "${page}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip cannot read ${PAGE}")
  endif()
endif()
execute_process(COMMAND "${GROFF}" -man -ww -z -rCHECKSTYLE=3 "${page}"
                RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "groff (status ${result}) on ${PAGE}:\n${said}")
endif()
