#!/usr/bin/env python3
"""Draws the program's icon, app/orvex-zevor.png: a light barrier seen from above, an emitter
and a receiver joined by a red laser band, a grey object casting its shadow in the band.
Plain Python (zlib), so the icon can be redrawn anywhere: scripts/gen_icon.py [SIZE]."""
import struct
import sys
import zlib

SIZE = int(sys.argv[1]) if len(sys.argv) > 1 else 128


def colour_at(x, y, n):
    u, v = x / n, y / n
    # rounded dark-blue tile
    r = 0.16
    cx, cy = min(max(u, r), 1 - r), min(max(v, r), 1 - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    rgba = (0x12, 0x3a, 0x6b, 255)
    # emitter and receiver housings
    if 0.12 <= u <= 0.26 and 0.22 <= v <= 0.78 or 0.74 <= u <= 0.88 and 0.22 <= v <= 0.78:
        rgba = (0xd8, 0xdd, 0xe3, 255)
    # the laser band
    elif 0.26 < u < 0.74 and 0.34 <= v <= 0.66:
        rgba = (0xe5, 0x23, 0x2b, 255)
        # the object and its shadow towards the receiver
        if 0.44 <= u <= 0.56 and 0.42 <= v <= 0.58:
            rgba = (0x8a, 0x93, 0x9e, 255)
        elif 0.56 < u < 0.74 and 0.42 <= v <= 0.58:
            rgba = (0x5a, 0x0c, 0x10, 255)
    return rgba


def png(n):
    rows = b"".join(b"\x00" + bytes(c for x in range(n) for c in colour_at(x + 0.5, y + 0.5, n))
                    for y in range(n))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    import os
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "orvex-zevor.png")
    with open(out, "wb") as f:
        f.write(png(SIZE))
