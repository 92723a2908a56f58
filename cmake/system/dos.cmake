# The program for MS-DOS (the dos preset): STACKMEN.COM, a real-mode .COM on
# the project's own runtime (dos/), with the DOS and BIOS services. What a
# DOS user downloads is a FreeDOS package, stackmen.zip, with the program,
# the licence, texts for DOS users and the source. The tests run the
# program in DOSBox.
target_sources(stackmenu_core PRIVATE src/console_dos.cpp)
# The runtime's free store costs a record its own size already, and the one
# segment has no room for chunks: records come from it one by one.
set_target_properties(stackmenu_core PROPERTIES RECORD_CHUNK 0)
include(dos/program.cmake)
# Lines end with CR LF, as every DOS program writes them: the program's
# texts are made so at compile time. A record is the size the runtime's
# free store hands out.
target_compile_definitions(stackmenu_core PRIVATE STACKMENU_CRLF=1
                           STACKMENU_RECORD_BYTES=${DOS_RECORD_BYTES})

# The package: a zip named as FreeDOS's repositories name theirs, the
# package's name in lower case. Beside the program and its texts it carries
# its source, as FreeDOS's packages do from FreeDOS 1.1 on: the source tree,
# as SOURCE\STACKMEN\SOURCES.ZIP, whose entries keep the names that are
# not 8.3 (FreeDOS's package manager leaves SOURCE out where it is asked
# to). That zip is made from the tree as it is when the package is
# installed (by cpack).
include(packaging/zip_package.cmake)
set(dos_source ${CMAKE_BINARY_DIR}/dos-source/SOURCES.ZIP)
install(CODE "
  execute_process(COMMAND \"${CMAKE_COMMAND}\"
                          \"-DSOURCE_DIR=${PROJECT_SOURCE_DIR}\"
                          \"-DBINARY_DIR=${CMAKE_BINARY_DIR}\"
                          \"-DOUTPUT=${dos_source}\"
                          -DPREFIX=stackmenu-${PROJECT_VERSION}/
                          \"-DPYTHON=${STACKMENU_PYTHON}\"
                          -DEPOCH=${STACKMENU_EPOCH}
                          -P \"${PROJECT_SOURCE_DIR}/packaging/source_zip.cmake\"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR \"the zip of the source was not made\")
  endif()")
install(FILES ${dos_source} DESTINATION SOURCE/STACKMEN)
set(CPACK_PACKAGE_FILE_NAME stackmen)
include(CPack)

if(BUILD_TESTING)
  add_subdirectory(tests/dos) # drivers for this machine, run in DOSBox
  add_subdirectory(bench/dos) # and the benchmark, which runs with them
endif()
