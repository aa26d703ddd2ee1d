#!/usr/bin/env python3
"""Compares two 8-bit RGBA PNG pictures (as the renderer writes them) pixel by pixel.

  png_difference.py A.png B.png
Prints "largest D, N pixels differ": the largest channel difference of any pixel and how many
pixels differ at all. Exit status 0 when it could compare, 2 when a file is no such PNG or the
sizes differ.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind = data[at + 4 : at + 8]
        body = data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color != 6 or interlace != 0:
                raise ValueError(f"{path}: not an 8-bit RGBA PNG without interlacing")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    try:
        (wa, ha, a), (wb, hb, b) = read_png(argv[1]), read_png(argv[2])
    except (OSError, ValueError, zlib.error) as error:
        print(f"png_difference: {error}", file=sys.stderr)
        return 2
    if (wa, ha) != (wb, hb):
        print(f"png_difference: the sizes differ: {wa}x{ha} and {wb}x{hb}", file=sys.stderr)
        return 2
    largest = differing = 0
    for y in range(ha):
        ra, rb = a[y], b[y]
        if ra == rb:
            continue
        for x in range(wa):
            d = max(abs(ra[4 * x + c] - rb[4 * x + c]) for c in range(4))
            if d == 0:
                continue
            largest = max(largest, d)
            differing += 1
    print(f"largest {largest}, {differing} pixels differ")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
