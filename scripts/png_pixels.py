#!/usr/bin/env python3
"""Checks a PNG file's size and pixels, for the demo's screenshots.

Usage: png_pixels.py FILE WIDTH HEIGHT [X,Y=R,G,B ...]
X, Y count from the picture's bottom-left, as the engine's screen points do.
Each pixel must be within 6 levels of R, G, B. Prints what is off and exits 1.
"""

import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat, width, height, depth, kind = 8, b"", 0, 0, 0, 0
    while at < len(data):
        size, name = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if name == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace:
                raise ValueError("only 8-bit RGB or RGBA without interlace is read")
        elif name == b"IDAT":
            idat += body
        at += 12 + size
    step = 4 if kind == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind_of_filter, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind_of_filter == 1:
                row[i] = (row[i] + a) & 255
            elif kind_of_filter == 2:
                row[i] = (row[i] + b) & 255
            elif kind_of_filter == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        previous = row
    return width, height, step, rows


def main(args):
    if len(args) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path, want_w, want_h = args[0], int(args[1]), int(args[2])
    try:
        width, height, step, rows = read_png(path)
    except (OSError, ValueError, zlib.error) as e:
        print(f"{path}: {e}")
        return 1
    if (width, height) != (want_w, want_h):
        print(f"{path}: {width} x {height}, not {want_w} x {want_h}")
        return 1
    bad = 0
    for check in args[3:]:
        point, colour = check.split("=")
        x, y = (int(v) for v in point.split(","))
        want = [int(v) for v in colour.split(",")]
        row = rows[height - 1 - y]
        got = list(row[x * step:x * step + 3])
        if any(abs(g - w) > 6 for g, w in zip(got, want)):
            print(f"{path}: pixel {x},{y} is {got}, not {want}")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
