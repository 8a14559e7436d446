#!/usr/bin/env python3
"""Writes the seed corpus of the TIFF fuzz targets into model/tiff/fuzz/corpus/.

model/tiff/fuzz/make_corpus.py

Tiny images, written by hand with struct (uncompressed strips, Modified
Huffman) and re-encoded with Debian's tiffcp (LZW, Deflate, PackBits, tiles,
separate planes, either byte order). Some are kinds the decoder refuses
(16 bits, tiles, Deflate, PackBits): they lead the fuzzer into the directory
checks. The LZW strips of the LZW files also seed the LZW decoder's target,
behind the two bytes of output size that target reads first.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")
LZW_OUT = os.path.join(HERE, "lzw-corpus")

SHORT, LONG = 3, 4
WIDTH = HEIGHT = 8


def tiff(photometric, bits, samples, strips, rows_per_strip, compression=1, extra=None):
    """A big-endian TIFF with one directory; the strips follow the header."""
    data = b"".join(strips)
    offsets, position = [], 8
    for strip in strips:
        offsets.append(position)
        position += len(strip)
    position += position % 2
    fields = [
        (256, SHORT, [WIDTH]),
        (257, SHORT, [HEIGHT]),
        (258, SHORT, [bits] * samples),
        (259, SHORT, [compression]),
        (262, SHORT, [photometric]),
        (273, LONG, offsets),
        (277, SHORT, [samples]),
        (278, SHORT, [rows_per_strip]),
        (279, LONG, [len(s) for s in strips]),
    ]
    if extra is not None:
        fields.append((338, SHORT, [extra]))
    fields.sort()
    # Values that do not fit in an entry's four bytes follow the directory.
    directory_size = 2 + 12 * len(fields) + 4
    spill, entries = b"", b""
    for tag, kind, values in fields:
        fmt = ">" + ("H" if kind == SHORT else "I") * len(values)
        packed = struct.pack(fmt, *values)
        if len(packed) <= 4:
            entries += struct.pack(">HHI", tag, kind, len(values)) + packed.ljust(4, b"\0")
        else:
            entries += struct.pack(">HHII", tag, kind, len(values), position + directory_size + len(spill))
            spill += packed
    header = b"MM" + struct.pack(">HI", 42, position)
    body = data.ljust(position - 8, b"\0")
    return header + body + struct.pack(">H", len(fields)) + entries + struct.pack(">I", 0) + spill


def pixels(samples, bits=8):
    """A gradient, one row after another, samples interleaved."""
    top = (1 << bits) - 1
    values = [(x * 37 + y * 11 + s * 71) % (top + 1) for y in range(HEIGHT) for x in range(WIDTH) for s in range(samples)]
    if bits == 16:
        return struct.pack(">" + "H" * len(values), *[v * 257 % 65536 for v in values])
    if bits == 4:
        return bytes((values[i] << 4 | values[i + 1]) for i in range(0, len(values), 2))
    return bytes(values)


def uncompressed(photometric, bits, samples, extra=None, rows_per_strip=4):
    row = WIDTH * samples * bits // 8
    image = pixels(samples, bits)
    strips = [image[r * row:(r + rows_per_strip) * row] for r in range(0, HEIGHT, rows_per_strip)]
    return tiff(photometric, bits, samples, strips, rows_per_strip, extra=extra)


def modified_huffman():
    """A bilevel image, compression 2: each row four white then four black pixels."""
    # White run 4 is 1011, black run 4 is 011; every row starts on a byte.
    # libtiff reads a byte past the last row, so one more zero byte ends the strip.
    row = bytes([0b10110110])
    return tiff(0, 1, 1, [row * HEIGHT + b"\0"], HEIGHT, compression=2)


def tiffcp(source, target, *options):
    subprocess.run(["tiffcp", *options, source, target], check=True)


def lzw_strips(path):
    """The strips of a single-directory TIFF written by tiffcp."""
    with open(path, "rb") as f:
        data = f.read()
    order = "<" if data[:2] == b"II" else ">"
    (ifd,) = struct.unpack_from(order + "I", data, 4)
    (count,) = struct.unpack_from(order + "H", data, ifd)
    fields = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack_from(order + "HHII", data, ifd + 2 + 12 * i)
        size = 2 if kind == SHORT else 4
        fmt = order + ("H" if kind == SHORT else "I") * n
        raw = data[ifd + 2 + 12 * i + 8:][:n * size] if n * size <= 4 else data[value:value + n * size]
        fields[tag] = struct.unpack(fmt, raw)
    return [data[o:o + c] for o, c in zip(fields[273], fields[279])]


def main():
    if not shutil.which("tiffcp"):
        sys.exit("tiffcp is missing: scripts/install-deps installs libtiff-tools")
    for folder in (OUT, LZW_OUT):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    plain = {
        "grey8-strips.tif": uncompressed(1, 8, 1),
        "grey4-strips.tif": uncompressed(1, 4, 1),
        "rgb8-strips.tif": uncompressed(2, 8, 3),
        "rgba8-strips.tif": uncompressed(2, 8, 4, extra=2),
        "greyalpha8-strips.tif": uncompressed(1, 8, 2, extra=1),
        "rgb16-strips.tif": uncompressed(2, 16, 3),
        "grey16-strips.tif": uncompressed(1, 16, 1),
        "bilevel-mh.tif": modified_huffman(),
    }
    for name, data in plain.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    src = lambda name: os.path.join(OUT, name)
    with tempfile.TemporaryDirectory() as scratch:
        converted = [
            ("grey8-lzw-le.tif", "grey8-strips.tif", ["-L", "-c", "lzw"]),
            ("rgb8-lzw-predictor.tif", "rgb8-strips.tif", ["-c", "lzw:2", "-r", "2"]),
            ("rgba8-lzw.tif", "rgba8-strips.tif", ["-B", "-c", "lzw"]),
            ("rgb8-separate-lzw.tif", "rgb8-strips.tif", ["-p", "separate", "-c", "lzw"]),
            ("rgb16-lzw.tif", "rgb16-strips.tif", ["-c", "lzw"]),
            ("rgb8-deflate.tif", "rgb8-strips.tif", ["-c", "zip"]),
            ("grey8-packbits.tif", "grey8-strips.tif", ["-c", "packbits"]),
            ("rgba8-tiles.tif", "rgba8-strips.tif", ["-t", "-w", "16", "-l", "16"]),
            ("grey16-tiles-lzw.tif", "grey16-strips.tif", ["-t", "-w", "16", "-l", "16", "-c", "lzw"]),
        ]
        for name, source, options in converted:
            tiffcp(src(source), os.path.join(scratch, name), *options)
            shutil.copy(os.path.join(scratch, name), src(name))
    for name in ("grey8-lzw-le.tif", "rgb8-lzw-predictor.tif", "rgba8-lzw.tif"):
        first = lzw_strips(src(name))[0]
        # The target splits its input in two halves, one strip each.
        with open(os.path.join(LZW_OUT, name.replace(".tif", ".lzw")), "wb") as f:
            f.write(struct.pack(">H", 64) + first + first)


if __name__ == "__main__":
    main()
