#!/usr/bin/env python3
"""Writes the glTF pack's parent materials and its material table.

One material per alpha mode (Opaque, Mask, Blend), one-sided or two-sided,
metallic-roughness or specular-glossiness: the twelve parents that imported
glTF materials become instances of. Each carries the parameters the importer
sets, with the glTF defaults.

Usage: make_gltf_materials.py [pack Content folder]   (default: the glTF pack's)
"""

import json
import os
import re
import sys

MODES = (("Opaque", "Opaque"), ("Mask", "Masked"), ("Blend", "Translucent"))


def texture_transform(scalars, vectors, texture):
    vectors[texture + "OffsetAndScale"] = [0.0, 0.0, 1.0, 1.0]
    scalars[texture + "Rotation"] = 0.0


def material(mode, blend_mode, two_sided, spec_gloss):
    scalars = {"NormalScale": 1.0, "OcclusionStrength": 1.0, "ReflectionFactor": 1.0}
    vectors = {"BaseColor": [1.0, 1.0, 1.0, 1.0], "EmissiveColor": [0.0, 0.0, 0.0, 1.0]}
    textures = ["NormalMap", "OcclusionMap", "BaseColorMap", "EmissiveMap"]
    if mode == "Mask":
        scalars["AlphaCutoff"] = 0.5
    if spec_gloss:
        vectors["SpecularColor"] = [1.0, 1.0, 1.0, 1.0]
        scalars["GlossinessFactor"] = 1.0
        textures.append("SpecularMap")
    else:
        scalars["MetallicFactor"] = 1.0
        scalars["RoughnessFactor"] = 1.0
        textures.append("MetallicRoughnessMap")
    for texture in textures:
        texture_transform(scalars, vectors, texture)
    return {
        "Class": "Material",
        "BlendMode": blend_mode,
        "TwoSided": two_sided,
        "ShadingModel": "SpecularGlossiness" if spec_gloss else "DefaultLit",
        "ScalarParameters": dict(sorted(scalars.items())),
        "VectorParameters": dict(sorted(vectors.items())),
        "TextureParameters": {texture: None for texture in sorted(textures)},
    }


def write_json(path, value):
    text = json.dumps(value, indent=2)
    # Colours and offsets read better on one line.
    text = re.sub(r"\[([-0-9.,\s]+)\]", lambda m: "[" + ", ".join(n.strip() for n in m.group(1).split(",")) + "]", text)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "Packs", "glTF", "Content")
    content = sys.argv[1] if len(sys.argv) > 1 else default
    os.makedirs(os.path.join(content, "Materials"), exist_ok=True)
    os.makedirs(os.path.join(content, "Tables"), exist_ok=True)
    rows = []
    for mode, blend_mode in MODES:
        for two_sided, spec_gloss in ((False, False), (True, False), (False, True), (True, True)):
            row = mode + ("_TwoSided" if two_sided else "") + ("_SpecGloss" if spec_gloss else "")
            asset = "M_glTF_" + row
            write_json(os.path.join(content, "Materials", asset + ".json"),
                       material(mode, blend_mode, two_sided, spec_gloss))
            label = " ".join(row.split("_")).replace("TwoSided", "two-sided").replace("SpecGloss", "specular-glossiness")
            rows.append({"Name": row, "Label": label, "Material": "/glTF/Materials/" + asset})
    write_json(os.path.join(content, "Tables", "MaterialTable.json"),
               {"Class": "DataTable", "RowStruct": "MaterialRow", "Rows": rows})


if __name__ == "__main__":
    main()
