# Included for the dos system. STACKMEN.COM is the program linked with the
# runtime here, by the linker script here, into an ELF image (kept for its
# symbols and map), from which the flat .COM is copied.
enable_language(ASM)

# The room that the stack keeps at the top of the program's block, in bytes,
# and what one record costs in the free store: the runtime keeps to the
# first and checks the second, and the users' text gives the figures that
# follow from them. No function may take more than dos_frame_limit bytes of
# stack (GCC's -Wstack-usage, an error in CI); the tests measure the whole.
set(DOS_STACK_ROOM 1536)
set(DOS_RECORD_BYTES 24)
# Less room than this for the free store, and the program refuses to run.
set(DOS_LEAST_STORE 1024)
set(dos_frame_limit 256)
# Every function and object in a section of its own, so that the link keeps
# only what is used (--gc-sections, below): what the runtime defines and
# nothing calls takes no room from the records.
set(dos_sections -ffunction-sections -fdata-sections)
target_compile_options(stackmenu_core PRIVATE -fstack-usage
                       -Wstack-usage=${dos_frame_limit} ${dos_sections})

# A DOS program of this project's, from its sources and the runtime.
function(add_dos_program target name)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/start.S
                                   ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/runtime.cpp)
  target_compile_definitions(${target} PRIVATE
                             STACKMENU_DOS_STACK_ROOM=${DOS_STACK_ROOM}
                             STACKMENU_DOS_RECORD_BYTES=${DOS_RECORD_BYTES}
                             STACKMENU_DOS_LEAST_STORE=${DOS_LEAST_STORE})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE -fstack-usage
                         -Wstack-usage=${dos_frame_limit} ${dos_sections})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX .ELF
                        LINK_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/com.ld)
  target_link_options(${target} PRIVATE
                      -Wl,-T,${CMAKE_CURRENT_FUNCTION_LIST_DIR}/com.ld
                      -Wl,--gc-sections
                      -Wl,-Map,$<TARGET_FILE_DIR:${target}>/${name}.MAP)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}>
                             $<TARGET_FILE_DIR:${target}>/${name}.COM
                     COMMENT "Making ${name}.COM")
endfunction()

add_dos_program(stackmenu STACKMEN)

# What a DOS user downloads: stackmen.zip, a package laid out as FreeDOS
# lays out its own, which its package manager installs and which unzips
# anywhere else: the program in BIN, the texts for DOS users in
# DOC\STACKMEN, each a screen long, and the package's entry in APPINFO,
# every name 8.3 and every text with CR LF line ends. The texts give figures
# that follow from the build, and are made once the program is.
set(dos_texts ${CMAKE_BINARY_DIR}/dos-texts)
set(dos_text_names README.TXT USING.TXT SCRIPTS.TXT STACKMEN.LSM)
list(TRANSFORM dos_text_names PREPEND ${PROJECT_SOURCE_DIR}/packaging/dos/
     OUTPUT_VARIABLE dos_text_sources)
list(TRANSFORM dos_text_names PREPEND ${dos_texts}/ OUTPUT_VARIABLE dos_text_files)
add_custom_command(
  OUTPUT ${dos_text_files} ${dos_texts}/LICENSE.TXT
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DELF=$<TARGET_FILE:stackmenu>
          -DSTACK_ROOM=${DOS_STACK_ROOM} -DRECORD_BYTES=${DOS_RECORD_BYTES}
          -DLEAST_STORE=${DOS_LEAST_STORE}
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/packaging/dos
          -DOUT_DIR=${dos_texts} -DPROJECT_VERSION=${PROJECT_VERSION}
          -DSTACKMENU_DATE=${STACKMENU_DATE}
          -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
          -P ${CMAKE_CURRENT_LIST_DIR}/texts.cmake
  DEPENDS stackmenu ${dos_text_sources} ${PROJECT_SOURCE_DIR}/LICENSE
          ${CMAKE_CURRENT_LIST_DIR}/texts.cmake
  COMMENT "Making the DOS users' texts")
add_custom_target(dos_texts ALL DEPENDS ${dos_text_files})
install(FILES ${CMAKE_BINARY_DIR}/STACKMEN.COM DESTINATION BIN)
install(FILES ${dos_texts}/README.TXT ${dos_texts}/USING.TXT
              ${dos_texts}/SCRIPTS.TXT ${dos_texts}/LICENSE.TXT
        DESTINATION DOC/STACKMEN)
install(FILES ${dos_texts}/STACKMEN.LSM DESTINATION APPINFO)
