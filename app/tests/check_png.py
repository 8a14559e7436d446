#!/usr/bin/env python3
"""Checks a rendered still: the PNG decodes, has the expected size, and the
model shows: the middle of the image differs from its corners (the
environment) and is not one flat colour.

    check_png.py <file.png> <width> <height>"""

import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unexpected PNG format: depth {depth}, colour type {colour}, interlace {interlace}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def main():
    path, want_w, want_h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, height, channels, rows = read_png(path)
    if (width, height) != (want_w, want_h):
        sys.exit(f"{path}: {width}x{height}, expected {want_w}x{want_h}")

    def pixel(x, y):
        return tuple(rows[y][x * channels:x * channels + 3])

    def mean(points):
        pts = [pixel(x, y) for x, y in points]
        return [sum(p[k] for p in pts) / len(pts) for k in range(3)]

    centre = [(width // 2 + dx, height // 2 + dy) for dx in range(-8, 9, 4) for dy in range(-8, 9, 4)]
    corners = [(x, y) for x in (2, width - 3) for y in (2, height - 3)]
    middle, edge = mean(centre), mean(corners)
    difference = max(abs(a - b) for a, b in zip(middle, edge))
    if difference < 8:
        sys.exit(f"{path}: the middle {middle} looks like the corners {edge}: no model in view")
    values = {pixel(x, y) for y in range(0, height, 7) for x in range(0, width, 7)}
    if len(values) < 16:
        sys.exit(f"{path}: only {len(values)} distinct colours: not a lit render")
    print(f"{path}: {width}x{height}, middle {[round(v) for v in middle]}, corners {[round(v) for v in edge]}")


if __name__ == "__main__":
    main()
