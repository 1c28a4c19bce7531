#!/usr/bin/env python3
"""Draws the program's icon: a light barrier seen from above, an emitter and a receiver joined
by a red laser band, a grey object casting its shadow in the band.
Plain Python (zlib), so the icon can be redrawn anywhere:
    scripts/gen_icon.py [SIZE]   app/orvex-zevor.png (128 px), the one the window shows
    scripts/gen_icon.py --all    also app/icons/: the scalable SVG and the PNGs of the desktop's
                                 icon theme sizes (hicolor/NxN/apps/orvex-zevor.png)"""
import struct
import sys
import zlib

SIZE = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 128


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


THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def svg():
    """The same drawing as colour_at, on a 128 x 128 canvas."""
    n = 128

    def rect(u0, v0, u1, v1, colour, rounded=0.0):
        return (f'  <rect x="{u0 * n:g}" y="{v0 * n:g}" width="{(u1 - u0) * n:g}" '
                f'height="{(v1 - v0) * n:g}" rx="{rounded * n:g}" fill="{colour}"/>\n')

    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{n}" height="{n}" '
            f'viewBox="0 0 {n} {n}">\n'
            + rect(0, 0, 1, 1, "#123a6b", 0.16)
            + rect(0.12, 0.22, 0.26, 0.78, "#d8dde3") + rect(0.74, 0.22, 0.88, 0.78, "#d8dde3")
            + rect(0.26, 0.34, 0.74, 0.66, "#e5232b") + rect(0.44, 0.42, 0.56, 0.58, "#8a939e")
            + rect(0.56, 0.42, 0.74, 0.58, "#5a0c10") + "</svg>\n")


if __name__ == "__main__":
    import os
    app = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app")
    if len(sys.argv) > 1 and sys.argv[1] == "--all":
        SIZE = 128
        for size in THEME_SIZES:
            folder = os.path.join(app, "icons", "hicolor", f"{size}x{size}", "apps")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "orvex-zevor.png"), "wb") as f:
                f.write(png(size))
        folder = os.path.join(app, "icons", "hicolor", "scalable", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "orvex-zevor.svg"), "w", encoding="ascii") as f:
            f.write(svg())
    with open(os.path.join(app, "orvex-zevor.png"), "wb") as f:
        f.write(png(SIZE))
