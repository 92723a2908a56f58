# Building for MS-DOS: a real-mode .COM program made by the host's GCC with
# -m16 (code for a 386 or later, run in real mode) and GNU ld, with the
# project's own small runtime (dos/) in place of a C library, optimised for
# size (the preset's MinSizeRel). Needs Debian's g++-multilib for the 32-bit
# headers. The tests run the program in DOSBox.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(DOS_CXX NAMES g++ REQUIRED)
set(CMAKE_CXX_COMPILER ${DOS_CXX})
set(CMAKE_ASM_COMPILER ${DOS_CXX})
# There is no C library to link a test program with.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -m16 takes the 64-bit multilib's headers; the 32-bit configuration of the
# C++ headers is the one that matches its types.
include(${CMAKE_CURRENT_LIST_DIR}/multilib-headers.cmake)
find_32bit_cxx_config(${DOS_CXX} config_32)
if(NOT config_32)
  message(FATAL_ERROR "no 32-bit C++ headers for ${DOS_CXX}: install "
                      "g++-multilib")
endif()

# Freestanding, without exceptions, run-time types or the guards that
# thread-safe statics and the stack protector call, with no unwind tables,
# and with the stack kept 4-byte aligned, as real mode needs no more.
set(dos_flags
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-pie -fno-stack-protector -fno-threadsafe-statics \
-fno-asynchronous-unwind-tables -fno-unwind-tables \
-mpreferred-stack-boundary=2 -isystem ${config_32}")
set(CMAKE_CXX_FLAGS_INIT "${dos_flags}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-m16 -nostdlib -static -no-pie -Wl,--build-id=none \
-Wl,--no-warn-rwx-segments")
