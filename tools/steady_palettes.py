#!/usr/bin/env python3
"""steady_palettes.py DATAFILE -- zeroes the unused fourth byte of every
colour of every palette in a plain (uncompressed) Allegro datafile (the
game's hold no nested datafiles). The dat tool writes that byte from memory it never set,
so without this the same art packs into files that differ from build to
build, and a recording, which holds the CRC-32 of every file the game reads,
would not replay on another build."""
import struct
import sys


def walk(data, i, end):
    """The objects from i (after "ALL."): their palettes zeroed in place."""
    count = struct.unpack_from('>I', data, i)[0]
    i += 4
    for _ in range(count):
        while data[i:i + 4] == b'prop':
            length = struct.unpack_from('>I', data, i + 8)[0]
            i += 12 + length
        kind = bytes(data[i:i + 4])
        size = struct.unpack_from('>I', data, i + 4)[0]
        i += 12
        if i + size > end:
            sys.exit('a datafile object runs past the end')
        if kind == b'PAL ':
            for k in range(i + 3, i + size, 4):
                data[k] = 0
        i += size


path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
if data[:8] != b'slh.ALL.':
    sys.exit('%s is not a plain datafile' % path)
walk(data, 8, len(data))
open(path, 'wb').write(data)
