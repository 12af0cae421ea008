#!/usr/bin/env python3
# rec_edit.py -- makes a hostile recording out of a real one, record by
# record as frame/record.h lays them out:
#   rec_edit.py IN OUT pass-ms N MS      the N-th pass record (from 1) says MS ms
#   rec_edit.py IN OUT nothing N COUNT   COUNT "nothing waiting" records before the N-th pass
import struct
import sys
import zlib


def split(data):
    """The header's bytes and the records' bytes, each record whole."""
    p = 8 + 2

    def text():
        nonlocal p
        n = struct.unpack_from('<H', data, p)[0]
        p += 2 + n

    text()
    p += 4
    argc = data[p]
    p += 1
    for _ in range(argc):
        text()
    has_config = data[p]
    p += 1
    if has_config == 1:
        text()
    files = data[p]
    p += 1
    for _ in range(files):
        text()
        p += 8
    head, records = data[:p], []
    while p < len(data):
        start, tag = p, chr(data[p])
        p += 1
        if tag == 'P':
            bits = data[p + 6]
            p += 7
            p += 4 if bits & 1 else 0
            p += 1 if bits & 2 else 0
            p += 2 if bits & 4 else 0
            p += 1 if bits & 8 else 0
            if bits & 16:
                p += 1 + data[p]
        elif tag == 'W':
            p += 1
        elif tag in 'KJG':
            p += 4
        elif tag == 'X':
            p += 1
        elif tag == 'A':
            p += 4
            text()
        elif tag == 'Q':
            p += 4
            items = data[p]
            p += 1
            for _ in range(items):
                what = data[p]
                p += 1
                if what & 2:
                    text()
        elif tag == 'M':
            p += 20
        elif tag == 'N':
            pass
        elif tag == 'D':
            n = struct.unpack_from('<H', data, p)[0]
            p += 2
            text()
            p += n
        elif tag == 'S':
            p += 1 + data[p]
        elif tag == 'F':
            text()
            p += 8
        elif tag in 'TCE':
            p += 8
        else:
            sys.exit('no record %r at byte %d' % (tag, start))
        records.append(bytearray(data[start:p]))
    return head, records


def nth_pass(records, n):
    seen = 0
    for i, r in enumerate(records):
        if r[0] == ord('P'):
            seen += 1
            if seen == n:
                return i
    sys.exit('the recording has only %d passes' % seen)


def main():
    src, out, how, n, value = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5], 0)
    head, records = split(zlib.decompress(open(src, 'rb').read()))
    i = nth_pass(records, n)
    if how == 'pass-ms':
        struct.pack_into('<I', records[i], 1, value)
    elif how == 'nothing':
        records[i:i] = [bytearray(b'N')] * value
    else:
        sys.exit('no such edit: ' + how)
    open(out, 'wb').write(zlib.compress(bytes(head) + b''.join(bytes(r) for r in records)))


main()
