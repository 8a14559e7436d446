"""The noise bench's scene in Cycles: RMSE at 4, 16 and 64 spp against its own
converged image, in 8-bit sRGB levels, the way pathtracer_noise_bench measures
ours. The scene is built the same way: four rippled UV spheres of 250,000
triangles (smooth normals of the unrippled sphere), a floor, a rect light, a
sun and a sky brighter at the zenith; engine centimetres with Y mirrored
become Blender metres. Cycles keeps its defaults except that adaptive
sampling and denoising are off and the bounce limit is 8.

Each render's wall and CPU time are printed; the reference is kept in
FOLDER (when given) and read back by later runs of the same size.

usage: blender -b --factory-startup --python cycles_noise_scene.py -- \
         WIDTH HEIGHT REFERENCE_SPP [FOLDER]
"""
import math
import os
import sys
import tempfile
import time

import bpy
import numpy as np
from mathutils import Vector

args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
width = int(args[0]) if len(args) > 0 else 320
height = int(args[1]) if len(args) > 1 else 180
reference_spp = int(args[2]) if len(args) > 2 else 1024
folder = args[3] if len(args) > 3 else ""

CM = 0.01


def to_blender(p):
    return Vector((p[0] * CM, -p[1] * CM, p[2] * CM))


def direction(d):
    return Vector((d[0], -d[1], d[2])).normalized()


def clear():
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o, do_unlink=True)


def material(name, rgb, metallic, roughness):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    p = m.node_tree.nodes["Principled BSDF"]
    p.inputs["Base Color"].default_value = (*rgb, 1.0)
    p.inputs["Metallic"].default_value = metallic
    p.inputs["Roughness"].default_value = roughness
    p.inputs["Specular"].default_value = 0.5
    return m


def sphere(name, centre, radius, rings, segments, amp, phi_waves, theta_waves, mat):
    theta = np.pi * np.arange(rings + 1, dtype=np.float64) / rings
    phi = 2.0 * np.pi * np.arange(segments + 1, dtype=np.float64) / segments
    th, ph = np.meshgrid(theta, phi, indexing="ij")
    n = np.stack([np.sin(th) * np.cos(ph), np.sin(th) * np.sin(ph), np.cos(th)], axis=-1).reshape(-1, 3)
    bump = (1.0 + amp * np.sin(phi_waves * ph) * np.sin(theta_waves * th)).reshape(-1, 1)
    pos = np.asarray(centre, dtype=np.float64) + n * radius * bump
    pos[:, 1] *= -1.0
    n[:, 1] *= -1.0
    pos *= CM
    row = segments + 1
    r, s = np.meshgrid(np.arange(rings), np.arange(segments), indexing="ij")
    a = (r * row + s).reshape(-1)
    b, c = a + 1, a + row
    d = c + 1
    # Mirroring Y flips the winding: swap two corners to keep faces outward.
    tris = np.stack([np.stack([a, b, c], -1), np.stack([b, d, c], -1)], 1).reshape(-1, 3)
    mesh = bpy.data.meshes.new(name)
    mesh.vertices.add(len(pos))
    mesh.vertices.foreach_set("co", pos.astype(np.float32).reshape(-1))
    mesh.loops.add(tris.size)
    mesh.loops.foreach_set("vertex_index", tris.astype(np.int32).reshape(-1))
    mesh.polygons.add(len(tris))
    mesh.polygons.foreach_set("loop_start", (np.arange(len(tris)) * 3).astype(np.int32))
    mesh.polygons.foreach_set("loop_total", np.full(len(tris), 3, dtype=np.int32))
    mesh.polygons.foreach_set("use_smooth", np.ones(len(tris), dtype=bool))
    mesh.update()
    mesh.use_auto_smooth = True
    mesh.normals_split_custom_set_from_vertices([tuple(v) for v in n.astype(np.float32)])
    mesh.materials.append(mat)
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def look(obj, forward):
    obj.rotation_mode = "QUATERNION"
    obj.rotation_quaternion = forward.to_track_quat("-Z", "Y")


def build():
    clear()
    scene = bpy.context.scene
    plastic = material("plastic", (0.7, 0.3, 0.2), 0.0, 0.4)
    metal = material("metal", (0.9, 0.8, 0.5), 1.0, 0.25)
    floor = material("floor", (0.5, 0.5, 0.5), 0.0, 0.8)
    for i in range(4):
        sphere("blob%d" % i, (400.0, -180.0 + 120.0 * i, 50.0), 50.0, 250, 500, 0.04, 23.0, 17.0,
               plastic if i % 2 == 0 else metal)
    bpy.ops.mesh.primitive_plane_add(size=2000.0 * 2 * CM, location=(0, 0, 0))
    bpy.context.object.data.materials.append(floor)

    # The rect light: an emitter the camera does not see, radiance (20, 19, 18).
    bpy.ops.mesh.primitive_plane_add(size=100.0 * CM, location=to_blender((250, -250, 350)))
    key = bpy.context.object
    look(key, direction((0.3, 0.5, -0.8)))
    glow = bpy.data.materials.new("key")
    glow.use_nodes = True
    nodes = glow.node_tree.nodes
    nodes.remove(nodes["Principled BSDF"])
    emit = nodes.new("ShaderNodeEmission")
    emit.inputs["Color"].default_value = (1.0, 0.95, 0.9, 1.0)
    emit.inputs["Strength"].default_value = 20.0
    glow.node_tree.links.new(emit.outputs[0], nodes["Material Output"].inputs["Surface"])
    key.data.materials.append(glow)
    key.visible_camera = False

    sun_data = bpy.data.lights.new("sun", "SUN")
    sun_data.energy = 2.0
    sun_data.color = (1.0, 1.0, 0.9)
    sun_data.angle = 0.0
    sun = bpy.data.objects.new("sun", sun_data)
    scene.collection.objects.link(sun)
    look(sun, direction((0.4, 0.3, -0.85)))

    # The sky: an equirect image 256x128 (Blender's rows run bottom up).
    w, h = 256, 128
    img = bpy.data.images.new("sky", w, h, float_buffer=True)
    px = np.zeros((h, w, 4), dtype=np.float32)
    for y in range(h):
        t = 1.0 - float(h - 1 - y) / float(h)
        px[y, :, :] = (0.3 + 0.5 * t, 0.4 + 0.5 * t, 0.6 + 0.6 * t, 1.0)
    img.pixels.foreach_set(px.reshape(-1))
    world = bpy.data.worlds.new("sky")
    world.use_nodes = True
    env = world.node_tree.nodes.new("ShaderNodeTexEnvironment")
    env.image = img
    env.interpolation = "Closest"
    world.node_tree.links.new(env.outputs["Color"], world.node_tree.nodes["Background"].inputs["Color"])
    scene.world = world

    cam_data = bpy.data.cameras.new("camera")
    cam_data.sensor_fit = "HORIZONTAL"
    cam_data.angle = math.radians(60.0)
    cam = bpy.data.objects.new("camera", cam_data)
    scene.collection.objects.link(cam)
    cam.location = to_blender((0, 0, 120))
    look(cam, direction((0.985, 0.0, -0.174)))
    scene.camera = cam

    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.use_adaptive_sampling = False
    scene.cycles.use_denoising = False
    scene.cycles.max_bounces = 8
    scene.render.resolution_x = width
    scene.render.resolution_y = height
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "OPEN_EXR"
    scene.render.image_settings.color_depth = "32"
    scene.view_settings.view_transform = "Standard"


def render(spp, seed, path):
    scene = bpy.context.scene
    scene.cycles.samples = spp
    scene.cycles.seed = seed
    scene.render.filepath = path
    start, cpu = time.time(), time.process_time()
    bpy.ops.render.render(write_still=True)
    seconds, cpu = time.time() - start, time.process_time() - cpu
    return load(path), seconds, cpu


def load(path):
    img = bpy.data.images.load(path)
    px = np.array(img.pixels[:], dtype=np.float32).reshape(height, width, 4)[:, :, :3]
    bpy.data.images.remove(img)
    return px


def levels(linear):
    c = np.clip(linear, 0.0, 1.0)
    s = np.where(c <= 0.0031308, c * 12.92, 1.055 * np.power(c, 1.0 / 2.4) - 0.055)
    return s * 255.0


def main():
    build()
    out = tempfile.mkdtemp(prefix="cycles-noise-")
    kept = os.path.join(folder, "cycles-reference-%dx%d-%d.exr" % (width, height, reference_spp)) if folder else ""
    if kept and os.path.exists(kept):
        ref = load(kept)
        print("cycles: %dx%d, reference %d spp read back" % (width, height, reference_spp))
    else:
        ref, seconds, cpu = render(reference_spp, 1234567, kept or os.path.join(out, "ref.exr"))
        print("cycles: %dx%d, reference %d spp in %.2f s" % (width, height, reference_spp, seconds))
    ref_levels = levels(ref)
    for spp in (4, 16, 64):
        img, seconds, cpu = render(spp, 7, os.path.join(out, "s%d.exr" % spp))
        rmse = float(np.sqrt(np.mean((levels(img) - ref_levels) ** 2)))
        print("cycles: fixed %3d spp: RMSE %5.2f levels, %.3f s, %.2f s CPU" % (spp, rmse, seconds, cpu))
    print("cycles: mean level %.2f" % float(ref_levels.mean()))


main()
