#!/usr/bin/env python3
"""Writes a zip that is the same bytes whenever it is made of the same files.

    zip.py [--unix] [--prefix P] OUTPUT EPOCH ROOT NAME...

Each NAME, a path under ROOT, becomes the entry P + NAME, deflated; the
entries are in the order of their names, each stamped with EPOCH (seconds
from 1970, UTC) and nothing else of the file's own but its bytes and, with
--unix, whether it is executable. There are no directory entries and no
extra fields (no owners, modes or times of the builder's), and every entry's
size and checksum stand in its local header, ahead of its data, where
FreeDOS's package manager reads them, as it reads nothing else. Without
--unix the entries are marked as written on MS-DOS, as Info-ZIP's zip -k
(FreeDOS's way) writes them, each a plain file with the archive attribute
that DOS gives a file it writes; with it, as written on Unix, with the mode
0644, or 0755 for a file that its owner may run.
"""

import argparse
import os
import sys
import time
import zipfile

MS_DOS, UNIX = 0, 3
DOS_ARCHIVE = 0x20


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--unix", action="store_true")
    parser.add_argument("--prefix", default="")
    parser.add_argument("output")
    parser.add_argument("epoch", type=int)
    parser.add_argument("root")
    parser.add_argument("names", nargs="+")
    args = parser.parse_args()

    stamp = time.gmtime(args.epoch)[:6]
    if stamp[0] < 1980:
        sys.exit("zip.py: a zip cannot stamp a time before 1980")
    partial = args.output + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in sorted(set(args.names)):
            path = os.path.join(args.root, name)
            with open(path, "rb") as f:
                data = f.read()
            entry = zipfile.ZipInfo(args.prefix + name, stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            if args.unix:
                entry.create_system = UNIX
                mode = 0o755 if os.stat(path).st_mode & 0o100 else 0o644
                entry.external_attr = (0o100000 | mode) << 16
            else:
                entry.create_system = MS_DOS
                entry.external_attr = DOS_ARCHIVE
            archive.writestr(entry, data, compresslevel=9)
    os.replace(partial, args.output)


if __name__ == "__main__":
    main()
