#!/usr/bin/env python3
"""Writes the demo model examples/models/Vase: a glTF 2.0 file with an
external buffer and two PNG textures (only the standard library is used).

The vase is a lathe of a profile curve with a glazed, textured body
(metallic-roughness, base-colour texture) and a plain metal foot.
Run it again to regenerate the files; the output is deterministic."""

import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "models", "Vase")


def png(path, width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def lathe(profile, segments):
    """profile: list of (radius, height) from bottom to top; returns arrays."""
    positions, normals, uvs, indices = [], [], [], []
    rings = len(profile)
    for i, (r, h) in enumerate(profile):
        # Profile tangent for the normal.
        r0, h0 = profile[max(i - 1, 0)]
        r1, h1 = profile[min(i + 1, rings - 1)]
        dr, dh = r1 - r0, h1 - h0
        length = math.hypot(dr, dh) or 1.0
        nr, nh = dh / length, -dr / length
        for s in range(segments + 1):
            a = 2.0 * math.pi * s / segments
            c, sn = math.cos(a), math.sin(a)
            positions.append((r * c, h, r * sn))
            normals.append((nr * c, nh, nr * sn))
            uvs.append((s / segments, 1.0 - i / (rings - 1)))
    for i in range(rings - 1):
        for s in range(segments):
            a = i * (segments + 1) + s
            b = a + segments + 1
            indices += [a, b, a + 1, a + 1, b, b + 1]
    return positions, normals, uvs, indices


def main():
    os.makedirs(OUT, exist_ok=True)
    # Metres, Y up (glTF); about 30 cm tall.
    body = [(0.06 + 0.05 * math.sin(math.pi * t) + 0.015 * math.sin(3 * math.pi * t), 0.02 + 0.28 * t)
            for t in (k / 40 for k in range(41))]
    foot = [(0.0, 0.0), (0.07, 0.0), (0.075, 0.01), (0.07, 0.02), (0.06, 0.02)]
    parts = [lathe(body, 64), lathe(foot, 64)]

    blob = bytearray()
    views, accessors = [], []

    def add(data, fmt, count, kind, ctype, target, minmax=None):
        while len(blob) % 4:
            blob.append(0)
        offset = len(blob)
        for item in data:
            blob.extend(struct.pack(fmt, *item) if isinstance(item, tuple) else struct.pack(fmt, item))
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(blob) - offset, "target": target})
        acc = {"bufferView": len(views) - 1, "componentType": ctype, "count": count, "type": kind}
        if minmax:
            acc["min"], acc["max"] = minmax
        accessors.append(acc)
        return len(accessors) - 1

    meshes = []
    for material, (p, n, t, idx) in enumerate(parts):
        lo = [min(v[k] for v in p) for k in range(3)]
        hi = [max(v[k] for v in p) for k in range(3)]
        prim = {
            "attributes": {
                "POSITION": add(p, "<3f", len(p), "VEC3", 5126, 34962, (lo, hi)),
                "NORMAL": add(n, "<3f", len(n), "VEC3", 5126, 34962),
                "TEXCOORD_0": add(t, "<2f", len(t), "VEC2", 5126, 34962),
            },
            "indices": add(idx, "<H", len(idx), "SCALAR", 5123, 34963),
            "material": material,
            "mode": 4,
        }
        meshes.append({"name": ["Body", "Foot"][material], "primitives": [prim]})

    with open(os.path.join(OUT, "Vase.bin"), "wb") as f:
        f.write(blob)

    # A glaze of bands and a soft noise-free ripple; and a roughness map.
    def glaze(x, y):
        band = 0.5 + 0.5 * math.sin(y / 256 * 2 * math.pi * 6 + math.sin(x / 256 * 2 * math.pi * 2))
        return (int(30 + 150 * band), int(70 + 80 * band), int(140 + 90 * (1 - band)))

    png(os.path.join(OUT, "Glaze_BaseColor.png"), 256, 256, glaze)
    png(os.path.join(OUT, "Glaze_MetallicRoughness.png"), 64, 64, lambda x, y: (0, 60 + (x * 3 + y) % 40, 0))

    doc = {
        "asset": {"version": "2.0", "generator": "KELVO examples/tools/make_demo_model.py"},
        "scene": 0,
        "scenes": [{"name": "Vase", "nodes": [0]}],
        "nodes": [{"name": "Vase", "children": [1, 2]}, {"name": "Body", "mesh": 0}, {"name": "Foot", "mesh": 1}],
        "meshes": meshes,
        "materials": [
            {"name": "Glaze", "pbrMetallicRoughness": {
                "baseColorTexture": {"index": 0}, "metallicFactor": 0.0, "roughnessFactor": 1.0,
                "metallicRoughnessTexture": {"index": 1}}},
            {"name": "Brass", "pbrMetallicRoughness": {
                "baseColorFactor": [0.91, 0.78, 0.42, 1.0], "metallicFactor": 1.0, "roughnessFactor": 0.35}},
        ],
        "textures": [{"source": 0, "sampler": 0}, {"source": 1, "sampler": 0}],
        "images": [{"uri": "Glaze_BaseColor.png"}, {"uri": "Glaze_MetallicRoughness.png"}],
        "samplers": [{"wrapS": 10497, "wrapT": 33071}],
        "buffers": [{"uri": "Vase.bin", "byteLength": len(blob)}],
        "bufferViews": views,
        "accessors": accessors,
    }
    with open(os.path.join(OUT, "Vase.gltf"), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
