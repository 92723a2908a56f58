# Included for the dos system. STACKMEN.COM is the program linked with the
# runtime here, by the linker script here, into an ELF image (kept for its
# symbols and map), from which the flat .COM is copied.
enable_language(ASM)

# A DOS program of this project's, from its sources and the runtime.
function(add_dos_program target name)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/start.S
                                   ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/runtime.cpp)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX .ELF
                        LINK_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/com.ld)
  target_link_options(${target} PRIVATE
                      -Wl,-T,${CMAKE_CURRENT_FUNCTION_LIST_DIR}/com.ld
                      -Wl,-Map,$<TARGET_FILE_DIR:${target}>/${name}.MAP)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}>
                             $<TARGET_FILE_DIR:${target}>/${name}.COM
                     COMMENT "Making ${name}.COM")
endfunction()

add_dos_program(stackmenu STACKMEN)

# What a DOS user downloads: the program, the licence and a text for DOS
# users, with the CR LF line ends that TYPE and EDIT show right.
configure_file(${PROJECT_SOURCE_DIR}/packaging/dos.txt README.TXT @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.TXT @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/STACKMEN.COM
              ${CMAKE_BINARY_DIR}/README.TXT ${CMAKE_BINARY_DIR}/LICENSE.TXT
        DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "stackmenu-${PROJECT_VERSION}-dos")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
