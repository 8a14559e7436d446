#!/usr/bin/env python3
"""Writes the small equirectangular environment images of the SceneHDR pack.

Radiance RGBE files with flat (not run-length encoded) scanlines:
  Grey.hdr    a uniform grey of radiance 0.5
  Studio.hdr  a studio gradient: a bright top fading to a dim floor

Usage: make_hdr.py [output folder]   (default: the pack's HDRI folder)
"""

import math
import os
import sys

WIDTH, HEIGHT = 64, 32


def rgbe(r, g, b):
    """One pixel as the four bytes of Radiance's shared-exponent format."""
    v = max(r, g, b)
    if v < 1e-32:
        return bytes((0, 0, 0, 0))
    mantissa, exponent = math.frexp(v)
    scale = mantissa * 256.0 / v
    return bytes((int(r * scale), int(g * scale), int(b * scale), exponent + 128))


def write_hdr(path, pixel):
    """pixel(x, y) -> (r, g, b) in linear radiance; y = 0 is the top row."""
    header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (HEIGHT, WIDTH)
    data = bytearray(header.encode("ascii"))
    for y in range(HEIGHT):
        for x in range(WIDTH):
            data += rgbe(*pixel(x, y))
    with open(path, "wb") as out:
        out.write(data)


def grey(_x, _y):
    return (0.5, 0.5, 0.5)


def studio(_x, y):
    # Elevation from +90 degrees (top row) to -90 (bottom row).
    elevation = 90.0 - (y + 0.5) * 180.0 / HEIGHT
    t = (elevation + 90.0) / 180.0  # 0 at the floor, 1 overhead
    # Soft-box light overhead, a neutral horizon and a dim, slightly warm floor.
    top = 4.0 * t ** 3
    base = 0.25 + 0.55 * t
    return (base + top, base + top, base * 0.95 + top)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "Packs", "SceneHDR", "Content", "HDRI")
    folder = sys.argv[1] if len(sys.argv) > 1 else default
    os.makedirs(folder, exist_ok=True)
    write_hdr(os.path.join(folder, "Grey.hdr"), grey)
    write_hdr(os.path.join(folder, "Studio.hdr"), studio)


if __name__ == "__main__":
    main()
