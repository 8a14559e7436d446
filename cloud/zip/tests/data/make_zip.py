#!/usr/bin/env python3
"""Writes one test archive of a named shape: make_zip.py OUT SHAPE.

Readable shapes hold READABLE (below) in a layout of their own; the others
are hostile: methods we do not decode, or entries laid out as zip bombs.
"""
import io
import struct
import sys
import zipfile
import zlib

READABLE = [("a.txt", b"alpha " * 2000), ("sub/b.bin", bytes(range(256)) * 40), ("empty.txt", b"")]


def local(name, method, crc, csize, usize, flags=0, extra=b""):
    name = name.encode()
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0, 0x21, crc, csize, usize,
                       len(name), len(extra)) + name + extra


def central(name, method, crc, csize, usize, offset, flags=0, extra=b""):
    name = name.encode()
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, method, 0, 0x21, crc, csize, usize,
                       len(name), len(extra), 0, 0, 0, 0, offset) + name + extra


def end(count, size, offset, comment=b""):
    return struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, size, offset, len(comment)) + comment


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def archive(entries):
    """entries: (name, method, data as stored, plain data); returns the bytes."""
    body, directory = b"", b""
    for name, method, stored, plain in entries:
        crc = zlib.crc32(plain)
        directory += central(name, method, crc, len(stored), len(plain), len(body))
        body += local(name, method, crc, len(stored), len(plain)) + stored
    return body + directory + end(len(entries), len(directory), len(body))


def with_zipfile(stream, force_zip64=False):
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in READABLE:
            if force_zip64:
                with z.open(name, "w", force_zip64=True) as f:
                    f.write(data)
            else:
                z.writestr(name, data)


class Unseekable(io.RawIOBase):
    def __init__(self, out):
        self.out = out

    def writable(self):
        return True

    def write(self, b):
        self.out.write(b)
        return len(b)


def readable(shape):
    out = io.BytesIO()
    if shape == "local-zip64":
        with_zipfile(out, force_zip64=True)
    elif shape == "central-zip64":
        zipfile.ZIP64_LIMIT = 50
        with_zipfile(out)
    elif shape == "zip64-end":
        zipfile.ZIP_FILECOUNT_LIMIT = 2
        with_zipfile(out)
    elif shape == "descriptors":
        with_zipfile(Unseekable(out))
    elif shape == "stub":
        out.write(b"#!/bin/sh\necho self-extracting stub\nexit 0\n" * 20)
        with_zipfile(out)
    elif shape == "one-letter":
        # Deflate at its best: a megabyte of one letter, near 1,000 to 1.
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
            z.writestr("letters.txt", b"z" * (1 << 20))
    elif shape == "bare-empty":
        # Deflated entries, the empty one without any deflate stream.
        out.write(archive([(name, 8, deflate(data) if data else b"", data) for name, data in READABLE]))
    elif shape == "comment":
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            z.comment = b"an archive comment of some length " * 100
            for name, data in READABLE:
                z.writestr(name, data)
    else:
        return None
    return out.getvalue()


def patched_method(method, flags=0):
    good = b"plain entry"
    bad = b"data we cannot decode " * 50
    data = bytearray(archive([("first.txt", 0, good, good), ("bad.bin", 0, bad, bad)]))
    for signature, method_at, flags_at in ((b"PK\x03\x04", 8, 6), (b"PK\x01\x02", 10, 8)):
        at = data.rfind(signature)
        struct.pack_into("<H", data, at + method_at, method)
        struct.pack_into("<H", data, at + flags_at, flags)
    return bytes(data)


def with_method(compression):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr("first.txt", b"plain entry")
        z.writestr("bad.bin", b"data we cannot decode " * 50, compress_type=compression)
    return out.getvalue()


def hostile(shape):
    zeros = bytes(1 << 20)
    packed = deflate(zeros)
    crc = zlib.crc32(zeros)
    if shape == "bzip2":
        return with_method(zipfile.ZIP_BZIP2)
    if shape == "lzma":
        return with_method(zipfile.ZIP_LZMA)
    if shape == "zstandard":
        return patched_method(93)
    if shape == "unknown-method":
        return patched_method(77)
    if shape == "aes":
        return patched_method(99, flags=1)
    if shape == "strong-encryption":
        return patched_method(8, flags=0x41)
    if shape == "shared-data":
        # One local header, many directory entries pointing at it.
        body = local("zeros.bin", 8, crc, len(packed), len(zeros)) + packed
        directory = b"".join(central("copy%02d.bin" % i, 8, crc, len(packed), len(zeros), 0) for i in range(20))
        return body + directory + end(20, len(directory), len(body))
    if shape == "overlapped":
        # The second entry's header and data lie inside the first entry's data.
        inner = local("inner.bin", 8, crc, len(packed), len(zeros)) + packed
        outer_data = inner + b"tail"
        body = local("outer.bin", 0, zlib.crc32(outer_data), len(outer_data), len(outer_data)) + outer_data
        directory = central("outer.bin", 0, zlib.crc32(outer_data), len(outer_data), len(outer_data), 0)
        directory += central("inner.bin", 8, crc, len(packed), len(zeros), 30 + len("outer.bin"))
        return body + directory + end(2, len(directory), len(body))
    if shape == "into-directory":
        # The data claims to run on over the central directory.
        body = local("long.bin", 0, 0, 4, 4) + b"abcd"
        directory = central("long.bin", 0, 0, 400, 400, 0)
        return body + directory + end(1, len(directory), len(body))
    if shape == "claims-huge":
        # A few bytes that say they unpack to a terabyte.
        body = local("big.bin", 8, crc, len(packed), 0xFFFFFFFF - 1) + packed
        extra = struct.pack("<HHQ", 1, 8, 1 << 40)
        directory = central("big.bin", 8, crc, len(packed), 0xFFFFFFFF, 0, extra=extra)
        return body + directory + end(1, len(directory), len(body))
    if shape == "inflates-beyond":
        # The directory records 1,000 bytes; the data inflates to a megabyte.
        body = local("small.bin", 8, crc, len(packed), 1000) + packed
        directory = central("small.bin", 8, crc, len(packed), 1000, 0)
        return body + directory + end(1, len(directory), len(body))
    if shape == "count-claim":
        good = b"plain entry"
        data = bytearray(archive([("first.txt", 0, good, good)]))
        struct.pack_into("<HH", data, len(data) - 22 + 8, 60000, 60000)
        return bytes(data)
    if shape == "zip64-count-claim":
        good = b"plain entry"
        body = local("first.txt", 0, zlib.crc32(good), len(good), len(good)) + good
        directory = central("first.txt", 0, zlib.crc32(good), len(good), len(good), 0)
        record = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 1 << 40, 1 << 40, len(directory), len(body))
        locator = struct.pack("<IIQI", 0x07064B50, 0, len(body) + len(directory), 1)
        return body + directory + record + locator + end(0xFFFF, len(directory), len(body))
    return None


def main():
    out_path, shape = sys.argv[1], sys.argv[2]
    data = readable(shape)
    if data is None:
        data = hostile(shape)
    if data is None:
        sys.exit("unknown shape " + shape)
    with open(out_path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
