# The first instructions of STACKMEN.COM, at offset 100h, where DOS starts
# a .COM with CS, DS, ES and SS all on its one segment and SP at the top of
# it. The code that follows addresses the stack with the whole of ESP, so
# its upper half is cleared before any of it runs.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        jmp     dos_start

        .section .note.GNU-stack, "", @progbits
