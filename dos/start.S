/* The first instructions of STACKMEN.COM, at offset 100h, where DOS starts
   a .COM with CS, DS, ES and SS all on its one segment and the PSP at
   offset 0.

   First the processor: the program is 386 code, so up to the verdict this
   is 8086 code only (no operand or address size prefix, no 0Fh opcode, none
   of the 186's), and on anything older than a 386 it says so and ends. Then
   the memory: DOS gave the program the block that starts with its PSP, and
   the word at PSP:2 says where that block ends. Where it ends below the
   segment's 64 KiB, the stack goes to its top (DOS may have started the
   program with SP at FFFEh all the same) and the runtime keeps everything
   else below it too; nothing is written outside the block. */
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        /* FLAGS bits 12-15 stay set on an 8086 or 186 whatever is written
           there, and stay clear on a 286 in real mode; a 386 takes both. */
        pushf
        pop     %bx                     /* the flags as DOS left them */
        mov     %bx, %ax
        and     $0x0fff, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xf000, %ax
        cmp     $0xf000, %ax
        je      too_old
        mov     %bx, %ax
        or      $0x7000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        push    %bx
        popf                            /* the flags as they were */
        test    $0x7000, %ax
        jnz     cpu_ok
too_old:
        mov     $0x40, %ah              /* write to standard error */
        mov     $2, %bx
        mov     $too_old_message_end - too_old_message, %cx
        mov     $too_old_message, %dx
        int     $0x21
        mov     $0x4c01, %ax            /* end with status 1 */
        int     $0x21

        .globl  cpu_ok
cpu_ok:
        /* A 386 or later from here on. The block's end, as an offset in the
           segment: 10000h when it reaches the segment's end or beyond. */
        movzwl  0x2, %eax               /* the paragraph past the block */
        movw    %cs, %dx
        subw    %dx, %ax
        jc      whole_segment           /* past the top of memory: no limit */
        cmpw    $0x1000, %ax
        jae     whole_segment
        shll    $4, %eax
        jmp     have_end
whole_segment:
        movl    $0x10000, %eax
have_end:
        movl    %eax, dos_block_end
        /* The stack at the block's top, its upper half clear: the code that
           follows addresses the stack with the whole of ESP. */
        leal    -4(%eax), %esp
        xorl    %ebp, %ebp
        jmp     dos_start

        .section .rodata
too_old_message:
        .ascii  "stackmenu: needs a 386 or later\r\n"
too_old_message_end:

        .data
        .p2align 2
        .globl  dos_block_end
dos_block_end:
        .long   0

        .section .note.GNU-stack, "", @progbits
