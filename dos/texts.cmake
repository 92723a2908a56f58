# Run after STACKMEN.COM is linked: makes the DOS users' texts, with CR LF
# line ends, and with the figures that follow from the build itself: how
# many words a whole segment holds, and how little memory the program runs
# in. The end of the program's zeroed data comes from its symbols.
# Run as: cmake -DNM=... -DELF=... -DSTACK_ROOM=... -DRECORD_BYTES=...
#   -DLEAST_STORE=... -DSOURCE_DIR=... -DOUT_DIR=... -DPROJECT_VERSION=...
#   -DSTACKMENU_DATE=... -DLICENSE=... -P texts.cmake
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE result)
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] _end\n" found "${symbols}")
if(NOT result EQUAL 0 OR NOT found)
  message(FATAL_ERROR "no _end in the symbols of ${ELF}")
endif()
math(EXPR data_end "0x${CMAKE_MATCH_1}")
math(EXPR words "(65536 - ${data_end} - ${STACK_ROOM}) / ${RECORD_BYTES}")
math(EXPR least_kb "(${data_end} + ${STACK_ROOM} + ${LEAST_STORE} + 1023) / 1024")
# 2300 as 2,300, as the texts write numbers.
string(REGEX REPLACE "([0-9])([0-9][0-9][0-9])$" "\\1,\\2" DOS_WORDS "${words}")
set(DOS_LEAST_KB ${least_kb})
foreach(text README.TXT USING.TXT SCRIPTS.TXT STACKMEN.LSM)
  configure_file(${SOURCE_DIR}/${text} ${OUT_DIR}/${text} @ONLY
                 NEWLINE_STYLE CRLF)
endforeach()
configure_file(${LICENSE} ${OUT_DIR}/LICENSE.TXT @ONLY NEWLINE_STYLE CRLF)
