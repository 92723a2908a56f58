#!/usr/bin/env python3
"""count_instructions.py TOOLS PROGRAM [PUSHES]

The DOS benchmark's instruction count: runs PROGRAM (STACKMEN.COM, with its
.ELF beside it for the names of its functions) under an emulated 386 in
real mode (unicorn), on the benchmark's workload (PUSHES pushes, 2,000
unless given, then a listing and choice 4) with standard input and output
as files, and counts the instructions it executes, by function; then runs
TOOLS/FLOOR.COM on the same input, checks that it makes the same reads and
writes and writes as many bytes, and counts its instructions too. A
repeated string instruction counts once for each time it repeats, as
DOSBox charges it a cycle each time. DOS, and the BIOS's keyboard (with
nothing typed), are stood in for by this script: their calls take no
instructions of the program's. Needs python3-unicorn.
"""

import bisect
import subprocess
import sys

from unicorn import Uc, UcError, UC_ARCH_X86, UC_MODE_16, UC_HOOK_CODE, \
    UC_HOOK_INTR
from unicorn.x86_const import UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, \
    UC_X86_REG_DX, UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, \
    UC_X86_REG_SS, UC_X86_REG_SP, UC_X86_REG_EFLAGS

SEGMENT = 0x1000  # where the program's PSP is
TOP = 0x9FFF      # the paragraph past the program's block
TRACE = 0x8000    # where the floor's record of calls lies
CARRY = 0x0001
ZERO = 0x0040


class Dos:
    """INT 21h as the benchmark's programs use it, on bytes in memory."""

    def __init__(self, stdin):
        self.stdin = stdin
        self.read_at = 0
        self.stdout = bytearray()
        self.calls = []  # (function, handle, count) of each read and write
        self.status = None

    def interrupt(self, uc, number, _):
        if number == 0x16:
            return self.keyboard(uc)
        if number != 0x21:
            raise RuntimeError("INT %02Xh is not stood in for" % number)
        ax = uc.reg_read(UC_X86_REG_AX)
        bx = uc.reg_read(UC_X86_REG_BX)
        cx = uc.reg_read(UC_X86_REG_CX)
        dx = uc.reg_read(UC_X86_REG_DX)
        ds = uc.reg_read(UC_X86_REG_DS)
        function = ax >> 8
        flags = uc.reg_read(UC_X86_REG_EFLAGS) & ~CARRY
        if function == 0x3F and bx == 0:
            data = self.stdin[self.read_at:self.read_at + cx]
            self.read_at += len(data)
            uc.mem_write(ds * 16 + dx, bytes(data))
            uc.reg_write(UC_X86_REG_AX, len(data))
            self.calls.append((function, bx, cx))
        elif function == 0x40 and bx in (1, 2):
            data = uc.mem_read(ds * 16 + dx, cx)
            if bx == 1:
                self.stdout += data
            uc.reg_write(UC_X86_REG_AX, cx)
            self.calls.append((function, bx, cx))
        elif function == 0x30:
            uc.reg_write(UC_X86_REG_AX, 0x0005)  # DOS 5.0
        elif function == 0x44 and ax & 0xFF == 0:
            uc.reg_write(UC_X86_REG_DX, 0)  # a file, not a device
        elif function == 0x4C:
            self.status = ax & 0xFF
            uc.emu_stop()
        else:
            raise RuntimeError("INT 21h function %02Xh is not stood in for"
                               % function)
        uc.reg_write(UC_X86_REG_EFLAGS, flags)

    def keyboard(self, uc):
        """INT 16h: the keyboard's buffer is empty, as nothing is typed."""
        function = uc.reg_read(UC_X86_REG_AX) >> 8
        if function not in (0x01, 0x11):
            raise RuntimeError("INT 16h function %02Xh is not stood in for"
                               % function)
        flags = uc.reg_read(UC_X86_REG_EFLAGS)
        uc.reg_write(UC_X86_REG_EFLAGS, flags | ZERO)


def run(com, stdin, tail=b"", before=None):
    """Runs the .COM image com; returns its Dos and its count by address."""
    uc = Uc(UC_ARCH_X86, UC_MODE_16)
    uc.mem_map(0, 0x100000)
    base = SEGMENT * 16
    psp = bytearray(0x100)
    psp[0:2] = b"\xCD\x20"
    psp[2:4] = TOP.to_bytes(2, "little")
    psp[0x80] = len(tail)
    psp[0x81:0x81 + len(tail) + 1] = tail + b"\r"
    uc.mem_write(base, bytes(psp))
    uc.mem_write(base + 0x100, com)
    mcb = b"Z" + SEGMENT.to_bytes(2, "little") + \
        (TOP - SEGMENT).to_bytes(2, "little")
    uc.mem_write(base - 16, mcb)
    if before:
        before(uc)
    for reg in (UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS):
        uc.reg_write(reg, SEGMENT)
    uc.reg_write(UC_X86_REG_SP, 0xFFFE)
    dos = Dos(stdin)
    counts = {}

    def code(_, address, __, ___):
        counts[address] = counts.get(address, 0) + 1

    uc.hook_add(UC_HOOK_CODE, code)
    uc.hook_add(UC_HOOK_INTR, dos.interrupt)
    try:
        uc.emu_start(0x100, 0)
    except UcError as e:
        raise RuntimeError("the emulation stopped: %s" % e)
    if dos.status != 0:
        raise RuntimeError("ended with status %s" % dos.status)
    return dos, counts


def functions(elf):
    """The functions of elf by their start, as offsets in the segment."""
    out = subprocess.run(["nm", "-C", "-n", elf], check=True,
                         capture_output=True, text=True).stdout
    starts, names = [], []
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[1] in "tTwW":
            starts.append(int(parts[0], 16))
            names.append(parts[2])
    return starts, names


def by_function(counts, elf):
    starts, names = functions(elf)
    totals = {}
    for address, n in counts.items():
        i = bisect.bisect_right(starts, address - SEGMENT * 16) - 1
        name = names[i] if i >= 0 else "?"
        totals[name] = totals.get(name, 0) + n
    return sorted(totals.items(), key=lambda item: -item[1])


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    tools, program = sys.argv[1], sys.argv[2]
    pushes = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    elf = program[:-4] + ".ELF"
    stdin = b"".join(b"1 w%04d\n" % i for i in range(1, pushes + 1))
    stdin += b"3\n4\n"

    with open(program, "rb") as f:
        com = f.read()
    dos, counts = run(com, stdin)
    total = sum(counts.values())
    if dos.stdout.count(b"w0001") != 1:
        sys.exit("count_instructions: the listing is not in the output")

    record = b"".join(bytes([f, h]) + c.to_bytes(2, "little")
                      for f, h, c in dos.calls)
    with open(tools + "/FLOOR.COM", "rb") as f:
        floor_com = f.read()
    tail = b" %04X:0000 %04X" % (TRACE, len(dos.calls))
    floor, floor_counts = run(
        floor_com, stdin, tail, lambda uc: uc.mem_write(TRACE * 16, record))
    floor_total = sum(floor_counts.values())
    if floor.calls != dos.calls or len(floor.stdout) != len(dos.stdout):
        sys.exit("count_instructions: the floor made other calls")

    print("instructions: STACKMEN.COM %d, FLOOR.COM %d (%.2fx), for %d "
          "pushes, a listing and an exit (%d reads, %d writes)"
          % (total, floor_total, total / floor_total, pushes,
             sum(1 for c in dos.calls if c[0] == 0x3F),
             sum(1 for c in dos.calls if c[0] == 0x40)))
    for what, c, t, e in (("STACKMEN.COM", counts, total, elf),
                          ("FLOOR.COM", floor_counts, floor_total,
                           tools + "/FLOOR.ELF")):
        print("%s, by function:" % what)
        for name, n in by_function(c, e)[:10]:
            print("  %5.1f%%  %9d  %s" % (100.0 * n / t, n, name))


if __name__ == "__main__":
    main()
