#!/usr/bin/env python3
"""Counts the pixels of a PNG (8-bit RGB or RGBA, as the game writes them) whose
colour passes a test: `amber` (cracked platforms) or `aqua` (moving platforms).
Usage: count_pixels.py FILE.png amber|aqua"""
import struct
import sys
import zlib

TESTS = {
    "amber": lambda r, g, b: r > 200 and 95 < g < 140 and b < 90,
    "aqua": lambda r, g, b: r < 140 and g > 170 and b > 200,
}


def pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise SystemExit(f"{path}: only 8-bit RGB or RGBA")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    prev = bytearray(stride)
    for y in range(height):
        row = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, line = row[0], bytearray(row[1:])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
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
        prev = line
        for x in range(0, stride, channels):
            yield line[x], line[x + 1], line[x + 2]


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in TESTS:
        raise SystemExit(__doc__)
    test = TESTS[sys.argv[2]]
    print(sum(1 for r, g, b in pixels(sys.argv[1]) if test(r, g, b)))
