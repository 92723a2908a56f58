/* STACKMEN.COM: one flat image that DOS loads at offset 100h of a segment
   of its own, the start-up code first. The free store and the stack take
   what the segment leaves above the image and its zeroed data (_end); the
   whole of it must stay inside the segment's 64 KiB. The link collects the
   garbage: every function and object is in a section of its own, and only
   those that the start code reaches, and the constructors, are kept. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    . = ALIGN(4);
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    _end = .;
  }
  /DISCARD/ : {
    *(.eh_frame .eh_frame_hdr .comment .note .note.*)
    *(.fini_array .fini_array.* .dtors)
  }
}

/* DOS loads a .COM of at most FF00h bytes; the free store and the stack
   need room above the zeroed data too. */
ASSERT(_end <= 0xC000, "STACKMEN.COM leaves too little of its segment")
