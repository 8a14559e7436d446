#!/usr/bin/env python3
"""Checks an alpha still of the subject layer: with "framed" the model's
silhouette touches no image border and fills the tighter side of the image
most of the way; with "unframed" it does not (absent, cut off or small).

    check_framed.py <file.png> framed|unframed"""

import sys

from check_png import read_png


def silhouette(path):
    width, height, channels, rows = read_png(path)
    if channels != 4:
        sys.exit(f"{path}: no alpha channel")
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x in range(width):
            if row[x * 4 + 3]:
                xs.append(x)
                ys.append(y)
    return width, height, xs, ys


def is_framed(width, height, xs, ys):
    if len(xs) < width * height // 8:
        return False
    if min(xs) <= 0 or min(ys) <= 0 or max(xs) >= width - 1 or max(ys) >= height - 1:
        return False
    return max(xs) - min(xs) + 1 >= 0.6 * width or max(ys) - min(ys) + 1 >= 0.6 * height


def main():
    path, want = sys.argv[1], sys.argv[2]
    width, height, xs, ys = silhouette(path)
    framed = is_framed(width, height, xs, ys)
    where = f"x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}" if xs else "nothing"
    if framed != (want == "framed"):
        sys.exit(f"{path}: {len(xs)} subject pixels ({where}) in {width}x{height}: expected {want}")
    print(f"{path}: {want}, {len(xs)} subject pixels ({where}) in {width}x{height}")


if __name__ == "__main__":
    main()
