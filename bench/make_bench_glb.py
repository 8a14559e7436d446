#!/usr/bin/env python3
"""Writes a GLB of about one million triangles for the import benchmark.

Four tori, each its own mesh and node, share one material with a base colour
texture (a small PNG embedded in the binary chunk). Positions, normals and UVs
each have their own tightly packed view (the importer reads packed vertex
views only); indices are 32-bit.

With --shared-nodes N it writes instead one small torus that N nodes share,
all of the same name: the work of naming and placing many instances of one mesh.
With --textured the material instead has four 2048x2048 PNGs embedded (base
colour, metallic-roughness, normal and occlusion), as exported models carry
them: noisy pictures, rows of every PNG filter type.

usage: make_bench_glb.py OUT.glb [--triangles N] [--meshes N] [--shared-nodes N] [--textured]
"""
import argparse
import array
import json
import math
import struct
import sys
import zlib


def png_checker(size=64, cell=8):
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # filter: none
        for x in range(size):
            on = ((x // cell) + (y // cell)) % 2
            rows += bytes((230, 200, 60) if on else (40, 60, 160))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def png_picture(size, seed):
    """An RGB picture of smooth bands with low-bit noise, its rows tagged with
    the four PNG filters in turn (the decoder undoes each kind)."""
    import random
    rng = random.Random(seed)
    base = bytes(((x * (3 + seed)) // 5 + (x * x) // 997) & 255 for x in range(size * 3))
    width = len(base)
    base_int = int.from_bytes(base, "little")
    mask = int.from_bytes(bytes([0x01]) * width, "little")
    rows = bytearray()
    for y in range(size):
        noise = rng.getrandbits(width * 8) & mask
        shift = (y * 3 * 8) % (width * 8)
        rolled = ((base_int << shift) | (base_int >> (width * 8 - shift))) & ((1 << (width * 8)) - 1)
        rows.append(1 + y % 4)
        rows += (rolled ^ noise).to_bytes(width, "little")

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")


def torus(major, minor, rings, sides, offset):
    """Interleaved position/normal/uv floats and uint32 triangle indices."""
    verts = array.array("f")
    for i in range(rings + 1):
        u = i / rings
        a = u * 2 * math.pi
        ca, sa = math.cos(a), math.sin(a)
        for j in range(sides + 1):
            v = j / sides
            b = v * 2 * math.pi
            cb, sb = math.cos(b), math.sin(b)
            nx, ny, nz = ca * cb, sb, sa * cb
            verts.extend((offset[0] + (major + minor * cb) * ca, offset[1] + minor * sb,
                          offset[2] + (major + minor * cb) * sa, nx, ny, nz, u * 4, v))
    idx = array.array("I")
    stride = sides + 1
    for i in range(rings):
        row, nxt = i * stride, (i + 1) * stride
        for j in range(sides):
            a, b, c, d = row + j, row + j + 1, nxt + j, nxt + j + 1
            idx.extend((a, c, b, b, c, d))
    return verts, idx


def pad4(data, fill=b"\0"):
    return data + fill * (-len(data) % 4)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--triangles", type=int, default=1_000_000)
    parser.add_argument("--meshes", type=int, default=4)
    parser.add_argument("--shared-nodes", type=int, default=0)
    parser.add_argument("--textured", action="store_true")
    args = parser.parse_args()
    if sys.byteorder != "little":
        sys.exit("needs a little-endian machine")

    if args.shared_nodes:
        args.meshes = 1
        args.triangles = 200
    per_mesh = max(2, args.triangles // args.meshes)
    rings = max(3, int(math.sqrt(per_mesh)))
    sides = max(3, per_mesh // (2 * rings))

    bin_data = bytearray()
    views, accessors, meshes, nodes = [], [], [], []

    def add_view(data, stride=None, target=None):
        offset = len(bin_data)
        bin_data.extend(pad4(data))
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(data)}
        if stride:
            view["byteStride"] = stride
        if target:
            view["target"] = target
        views.append(view)
        return len(views) - 1

    for m in range(args.meshes):
        offset = ((m % 2) * 3.0 - 1.5, 0.0, (m // 2) * 3.0 - 1.5)
        verts, idx = torus(1.0, 0.35, rings, sides, offset)
        count = len(verts) // 8
        positions = array.array("f")
        normals = array.array("f")
        uvs = array.array("f")
        for k in range(count):
            positions.extend(verts[8 * k:8 * k + 3])
            normals.extend(verts[8 * k + 3:8 * k + 6])
            uvs.extend(verts[8 * k + 6:8 * k + 8])
        xs, ys, zs = positions[0::3], positions[1::3], positions[2::3]
        base = len(accessors)
        accessors += [
            {"bufferView": add_view(positions.tobytes(), target=34962), "componentType": 5126, "count": count,
             "type": "VEC3", "min": [min(xs), min(ys), min(zs)], "max": [max(xs), max(ys), max(zs)]},
            {"bufferView": add_view(normals.tobytes(), target=34962), "componentType": 5126, "count": count,
             "type": "VEC3"},
            {"bufferView": add_view(uvs.tobytes(), target=34962), "componentType": 5126, "count": count,
             "type": "VEC2"},
        ]
        iview = add_view(idx.tobytes(), target=34963)
        accessors.append({"bufferView": iview, "componentType": 5125, "count": len(idx), "type": "SCALAR"})
        meshes.append({"name": "Torus%d" % m, "primitives": [{
            "attributes": {"POSITION": base, "NORMAL": base + 1, "TEXCOORD_0": base + 2},
            "indices": base + 3, "material": 0}]})
        nodes.append({"name": "Torus%d" % m, "mesh": m})

    if args.shared_nodes:
        side = max(1, int(math.ceil(math.sqrt(args.shared_nodes))))
        nodes = [{"name": "Copy", "mesh": 0, "translation": [(k % side) * 3.0, 0.0, (k // side) * 3.0]}
                 for k in range(args.shared_nodes)]

    if args.textured:
        images = [{"name": name, "bufferView": add_view(png_picture(2048, k)), "mimeType": "image/png"}
                  for k, name in enumerate(("BaseColor", "MetallicRoughness", "Normal", "Occlusion"))]
        material = {"name": "Painted", "pbrMetallicRoughness": {
            "baseColorTexture": {"index": 0}, "metallicRoughnessTexture": {"index": 1}},
            "normalTexture": {"index": 2}, "occlusionTexture": {"index": 3}}
    else:
        images = [{"name": "Checker", "bufferView": add_view(png_checker()), "mimeType": "image/png"}]
        material = {"name": "Checker", "pbrMetallicRoughness": {
            "baseColorTexture": {"index": 0}, "metallicFactor": 0.0, "roughnessFactor": 0.6}}
    doc = {
        "asset": {"version": "2.0", "generator": "KELVO import benchmark"},
        "scene": 0,
        "scenes": [{"nodes": list(range(len(nodes)))}],
        "nodes": nodes,
        "meshes": meshes,
        "materials": [material],
        "textures": [{"sampler": 0, "source": k} for k in range(len(images))],
        "samplers": [{"wrapS": 10497, "wrapT": 10497}],
        "images": images,
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(bin_data)}],
    }
    json_bytes = pad4(json.dumps(doc, separators=(",", ":")).encode(), b" ")
    total = 12 + 8 + len(json_bytes) + 8 + len(bin_data)
    with open(args.out, "wb") as out:
        out.write(struct.pack("<III", 0x46546C67, 2, total))
        out.write(struct.pack("<II", len(json_bytes), 0x4E4F534A) + json_bytes)
        out.write(struct.pack("<II", len(bin_data), 0x004E4942) + bin_data)
    triangles = sum(a["count"] for a in accessors if a["type"] == "SCALAR") // 3 * max(1, args.shared_nodes)
    print("%s: %d meshes, %d triangles, %d bytes" % (args.out, len(meshes), triangles, total))


if __name__ == "__main__":
    main()
