#!/usr/bin/python3
"""Writes the dialog's two button images, btn-ok.png and btn-cancel.png, from the pixel maps
below: 32 x 16 pixels each, a normal cell and a disabled cell of 16 x 16 side by side. A full stop
is the background colour (made transparent by the button, as the bottom-left pixel's colour);
L, M and D are the light edge, the body and the dark edge.

    make-button-images.py [OUTPUT_DIR]     (default: the folder of this script)
"""
import os
import struct
import sys
import zlib

BACKGROUND = (236, 233, 216)
DISABLED = {"L": (178, 178, 178), "M": (153, 153, 153), "D": (128, 128, 128)}

TICK = """
................
................
............LD..
...........LMD..
..........LMMD..
.........LMMMD..
........LMMMD...
.LD....LMMMD....
.LMD..LMMMD.....
.LMMDLMMMD......
.LMMMMMMD.......
..LMMMMD........
...LMMD.........
....LD..........
................
................
"""

CROSS = """
................
................
.LLLL.....LLLL..
.LMMMD...LMMMD..
..LMMMD.LMMMD...
...LMMMDMMMD....
....LMMMMMD.....
.....LMMMD......
....LMMMMMD.....
...LMMMDMMMD....
..LMMMD.LMMMD...
.LMMMD...LMMMD..
.LDDD.....LDDD..
................
................
................
"""

IMAGES = {
    "btn-ok.png": (TICK, {"L": (0, 204, 0), "M": (0, 153, 0), "D": (0, 102, 0)}),
    "btn-cancel.png": (CROSS, {"L": (255, 0, 0), "M": (204, 0, 0), "D": (153, 0, 0)}),
}


def rows_of(pixel_map):
    rows = [r for r in pixel_map.strip("\n").split("\n")]
    assert len(rows) == 16 and all(len(r) == 16 for r in rows), "a cell is 16 x 16"
    return rows


def cell_row(row, colours):
    return [BACKGROUND if ch == "." else colours[ch] for ch in row]


def png(width, height, pixels):
    """An 8-bit RGB PNG; pixels: rows of (r, g, b)."""
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, (pixel_map, colours) in IMAGES.items():
        rows = [cell_row(r, colours) + cell_row(r, DISABLED) for r in rows_of(pixel_map)]
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(32, 16, rows))


if __name__ == "__main__":
    main()
