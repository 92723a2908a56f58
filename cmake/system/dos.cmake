# The program for MS-DOS (the dos preset): STACKMEN.COM, a real-mode .COM on
# the project's own runtime (dos/), with the DOS and BIOS services. What a
# DOS user downloads is a zip with the program, the licence and a text for
# DOS users. The tests run the program in DOSBox.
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

if(BUILD_TESTING)
  add_subdirectory(tests/dos) # drivers for this machine, run in DOSBox
  add_subdirectory(bench/dos) # and the benchmark, which runs with them
endif()
