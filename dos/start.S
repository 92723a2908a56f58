/* The first instructions of STACKMEN.COM, at offset 100h, where DOS starts
   a .COM with CS, DS, ES and SS all on its one segment and the PSP at
   offset 0. A loader may start it otherwise, so DS and ES are set from CS
   before anything else, and SS with the stack before anything uses it:
   first a stack of a few words in the PSP's second half, whose command
   line the program never reads, for the calls that decide whether the
   program can run at all.

   Up to the verdict on the processor this is 8086 code only (no operand or
   address size prefix, no 0Fh opcode, none of the 186's). First DOS
   itself: DOS 1 has no handles, no memory blocks and no exit status, and
   answers the functions that it lacks with AL=0, its version (30h) among
   them. Below DOS 2 the program says so through the call that DOS 1 has
   for a message (09h, to the console) and ends through the exit that it
   has (INT 20h, with CS on the PSP, as it is in a .COM). Then the memory,
   with registers alone: DOS gave the program the block that starts with
   its PSP. Its end is the lower of what the word at PSP:2 says and what
   the memory control block right below the PSP says (its size, at offset
   3), so that a PSP that claims more than the block never takes what lies
   above it; above 64 KiB, the end is the segment's. A PSP:2 that is not
   above the PSP, or a block too small for the zeroed data, the stack's
   room and a useful free store, is refused with a message and status 1.
   Otherwise the stack goes to the block's top, where the runtime keeps
   it, and everything else stays below it: nothing is written outside the
   block. Then the processor: the program is 386 code, and on anything
   older than a 386 it says so and ends. */
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        movw    %ax, %ss                /* no interrupt before the next */
        movw    $0x100, %sp
        movb    $0x30, %ah              /* DOS's version, 0 from DOS 1 */
        int     $0x21
        cmpb    $2, %al
        jb      old_dos
        movw    %cs, %ax
        /* The block's end, in paragraphs past the PSP, into SI. */
        movw    0x2, %si                /* the paragraph past the block */
        subw    %ax, %si
        jbe     no_memory               /* not above the PSP */
        decw    %ax
        movw    %ax, %es                /* the control block */
        movw    %es:0x3, %cx            /* its size, from the PSP on */
        movw    %ds, %ax
        movw    %ax, %es
        cmpw    %cx, %si
        jbe     1f
        movw    %cx, %si
1:      cmpw    $0x1000, %si            /* no more than the segment */
        jbe     2f
        movw    $0x1000, %si
2:      movb    $4, %cl
        movw    $_end + STACKMENU_DOS_STACK_ROOM + STACKMENU_DOS_LEAST_STORE + 15, %dx
        shrw    %cl, %dx                /* the least, in paragraphs */
        cmpw    %dx, %si
        jb      no_memory
        movw    %si, %dx
        shlw    %cl, %dx                /* the top, 0 for a whole segment */
        movw    %ax, %ss                /* no interrupt before the next */
        movw    %dx, %sp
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
        mov     $too_old_message, %dx
        mov     $too_old_message_end - too_old_message, %cx
refuse:
        mov     $0x40, %ah              /* write to standard error */
        mov     $2, %bx
        int     $0x21
        mov     $0x4c01, %ax            /* end with status 1 */
        int     $0x21
no_memory:                              /* on the stack in the PSP */
        mov     $no_memory_message, %dx
        mov     $no_memory_message_end - no_memory_message, %cx
        jmp     refuse
old_dos:
        mov     $old_dos_message, %dx
        mov     $0x09, %ah              /* a message, up to its $ */
        int     $0x21
        int     $0x20                   /* end */

        .globl  cpu_ok
cpu_ok:
        /* A 386 or later from here on. The block's end as an offset in the
           segment, 10000h for all of it, and the stack at its top, the
           upper half of ESP clear: the code that follows addresses the
           stack with the whole of ESP. */
        movzwl  %si, %eax
        shll    $4, %eax
        movl    %eax, dos_block_end
        leal    -4(%eax), %esp
        xorl    %ebp, %ebp
        jmp     dos_start

        .section .rodata
too_old_message:
        .ascii  "stackmenu: needs a 386 or later\r\n"
too_old_message_end:
no_memory_message:
        .ascii  "stackmenu: not enough memory\r\n"
no_memory_message_end:
old_dos_message:
        .ascii  "stackmenu: needs DOS 2.0 or later\r\n$"

        .data
        .p2align 2
        .globl  dos_block_end
dos_block_end:
        .long   0

        .section .note.GNU-stack, "", @progbits
