#!/usr/bin/env python3
"""record_end.py FILE -- the end record of a recording (the last of its zlib
stream, see src/frame/record.h): prints its game time in ms and its world
checksum, "MS CHECKSUM"; status 1 with the reason when the file has none."""
import struct
import sys
import zlib

try:
    data = zlib.decompressobj().decompress(open(sys.argv[1], 'rb').read())
except (OSError, zlib.error) as e:
    sys.exit('%s does not read: %s' % (sys.argv[1], e))
if len(data) < 9 or data[-9:-8] != b'E':
    sys.exit('%s has no end record' % sys.argv[1])
ms, checksum = struct.unpack_from('<II', data, len(data) - 8)
print(ms, '%08x' % checksum)
