#!/usr/bin/python3
"""bench/grain.py IMAGE.png [...]: how grainy a render is.

grain: the mean absolute difference of each pixel from the median of its 3x3
neighbourhood, over the smooth pixels (where the median image itself changes
by at most a few levels across the neighbourhood, so edges and texture do not
count), in the worst colour channel, in 8-bit levels.
speckles: pixels (anywhere) more than 40 levels from that median in some
channel, per million pixels.

Prints one line per image: "<file>: grain G, speckles S per million".
Needs python3 with numpy and ffmpeg (which decodes the image: a PNG, or the
first frame of a movie).
"""
import subprocess
import sys

import numpy as np

SMOOTH_RANGE = 6.0  # levels the median may vary over a smooth neighbourhood
SPECKLE_LEVELS = 40.0


def read_png(path):
    """The image's RGB in 8-bit levels (as floats), decoded by ffmpeg."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height", "-of", "csv=p=0", path], capture_output=True, text=True)
    if probe.returncode != 0 or "," not in probe.stdout:
        raise ValueError("not an image ffprobe reads")
    width, height = (int(v) for v in probe.stdout.strip().split(",")[:2])
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"], capture_output=True)
    if raw.returncode != 0 or len(raw.stdout) != width * height * 3:
        raise ValueError("ffmpeg could not decode it")
    return np.frombuffer(raw.stdout, np.uint8).reshape(height, width, 3).astype(np.float64)


def neighbourhood(a):
    h, w = a.shape[:2]
    p = np.pad(a, ((1, 1), (1, 1), (0, 0)), mode="edge")
    return np.stack([p[y:y + h, x:x + w] for y in range(3) for x in range(3)])


def measure(img):
    median = np.median(neighbourhood(img), axis=0)
    diff = np.abs(img - median)
    around = neighbourhood(median)
    smooth = (around.max(axis=0) - around.min(axis=0)).max(axis=2) <= SMOOTH_RANGE
    grain = float(diff[smooth].mean(axis=0).max()) if smooth.any() else 0.0
    speckles = float((diff.max(axis=2) > SPECKLE_LEVELS).sum()) * 1e6 / (img.shape[0] * img.shape[1])
    return grain, speckles


def main(paths):
    if not paths:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    status = 0
    for path in paths:
        try:
            grain, speckles = measure(read_png(path))
        except (OSError, ValueError) as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            status = 1
            continue
        print("%s: grain %.2f, speckles %.0f per million" % (path, grain, speckles))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
