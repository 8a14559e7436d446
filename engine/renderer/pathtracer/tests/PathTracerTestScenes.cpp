/*
 * Builds the wall, materials and environment from which the path tracer tests compose their
 * scenes, setting the fields that decide the expected result and leaving the others at their
 * defaults.
 */
#include "engine/renderer/pathtracer/tests/PathTracerTestScenes.h"

namespace kelvo::renderer::pathtracer::test {

FRenderMesh MakeWall(float X0, float YMin, float YMax, float ZMin, float ZMax) {
  return MakeQuad({X0, YMin, ZMax}, {X0, YMax, ZMax}, {X0, YMax, ZMin}, {X0, YMin, ZMin});
}

FRenderEnvironment UniformEnvironment(float Radiance) { return fixtures::UniformEnvironment(Radiance, 8, 4); }

FRenderMaterial DiffuseMaterial(float Albedo) {
  FRenderMaterial M;
  M.BaseColor = {Albedo, Albedo, Albedo, 1};
  M.Metallic = 0.0f;
  M.Specular = 0.0f;
  M.Roughness = 1.0f;
  return M;
}

FRenderMaterial EmissiveMaterial(const FLinearColor& Radiance) {
  FRenderMaterial M;
  M.ShadingModel = EShadingModel::Unlit;
  // The radiance shown comes from BaseColor, so EmissiveColor is zeroed to add nothing to it.
  // Radiance.A ends up as the opacity.
  M.BaseColor = Radiance;
  M.EmissiveColor = {0, 0, 0, 1};
  return M;
}

FRenderMaterial GlassMaterial(float Ior) {
  FRenderMaterial M;
  M.BlendMode = EBlendMode::BLEND_Translucent;
  M.BaseColor = {1, 1, 1, 0};
  M.Metallic = 0.0f;
  M.Refraction = Ior;
  return M;
}

}  // namespace kelvo::renderer::pathtracer::test
