#pragma once
// The still both path-tracer benchmarks render: four rippled blobs of
// 250,000 triangles each (plastic and metal) on a floor, a rect key light, a
// sun and a sky brighter at the zenith. cycles_noise_scene.py builds the
// same scene for the peer renderer.

#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer::bench {

FRenderScene MakeBenchScene();

}  // namespace kelvo::renderer::bench
