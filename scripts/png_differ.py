#!/usr/bin/env python3
"""Checks that two screenshots of one size differ inside a band of rows, for the
demo's texts before and after a language switch.

Usage: png_differ.py FILE1 FILE2 Y0 Y1
Y0 and Y1 count from the bottom; a pixel differs by more than 30 levels in a channel.
"""

import sys

from png_pixels import read_png


def main(args):
    if len(args) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    w1, h1, step1, rows1 = read_png(args[0])
    w2, h2, step2, rows2 = read_png(args[1])
    if (w1, h1) != (w2, h2):
        print(f"{args[0]} and {args[1]} differ in size")
        return 1
    y0, y1 = int(args[2]), int(args[3])
    for y in range(max(0, y0), min(h1, y1 + 1)):
        a, b = rows1[h1 - 1 - y], rows2[h1 - 1 - y]
        for x in range(w1):
            if any(abs(a[x * step1 + c] - b[x * step2 + c]) > 30 for c in range(3)):
                return 0
    print(f"{args[0]} and {args[1]} are alike in rows {y0} to {y1}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
