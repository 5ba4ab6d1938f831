#!/usr/bin/env python3
"""Draws the web app's icons (a ball above a platform on the evening sky) as PNG files."""
import struct
import sys
import zlib


def icon(size):
    rows = []
    cx, cy, r = size * 0.5, size * 0.42, size * 0.17
    top, bottom = (29, 43, 83), (126, 37, 83)
    for y in range(size):
        t = y / (size - 1)
        sky = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
        row = bytearray([0])
        for x in range(size):
            c = sky
            if size * 0.22 <= x <= size * 0.78 and size * 0.66 <= y <= size * 0.72:
                c = (255, 241, 232)
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            if d <= r:
                shade = 1.0 - 0.35 * max(0.0, (x - cx + y - cy) / (2 * r))
                c = tuple(int(v * shade) for v in (255, 163, 0))
            row += bytes(c)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1]
    for size in (192, 512):
        with open(f"{out}/icon-{size}.png", "wb") as f:
            f.write(icon(size))
