/*
 * Assembles a fixed scene with no random input, so separate benchmark programs measure the same
 * geometry, lights and sky. Meshes refer to the material list by position, so the order of that
 * list decides which surface each one gets.
 */
#include "engine/renderer/pathtracer/bench/BenchScene.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/renderer/testing/TestMeshes.h"

namespace kelvo::renderer::bench {

FRenderScene MakeBenchScene() {
  FRenderScene Scene;
  Scene.Materials = {fixtures::SurfaceMaterial({0.7f, 0.3f, 0.2f, 1}, 0.0f, 0.4f),   // plastic
                     fixtures::SurfaceMaterial({0.9f, 0.8f, 0.5f, 1}, 1.0f, 0.25f),  // metal
                     fixtures::SurfaceMaterial({0.5f, 0.5f, 0.5f, 1}, 0.0f, 0.8f)};  // floor

  for (int32 I = 0; I < 4; ++I) {
    // Centres run from Y = -180 to 180 in steps of 120, which leaves gaps of about 20 between
    // spheres of radius 50; at Z = 50 they rest on the floor.
    FRenderMesh Blob =
        fixtures::MakeSphere({400.0f, -180.0f + 120.0f * float(I), 50.0f}, 50.0f, 250, 500, {0.04f, 23.0f, 17.0f});
    Blob.MaterialIndex = I % 2;
    Blob.Stencil = 1;
    Scene.Meshes.push_back(std::move(Blob));
  }
  FRenderMesh Ground = fixtures::MakeFloor(0.0f, 2000.0f);
  Ground.MaterialIndex = 2;
  Scene.Meshes.push_back(std::move(Ground));

  FRenderLight Key;
  Key.Type = ERenderLightType::Rect;
  Key.Position = {250, -250, 350};
  Key.Direction = {0.3f, 0.5f, -0.8f};
  Key.Width = Key.Height = 100.0f;
  Key.Radiance = {20, 19, 18, 1};
  FRenderLight Sun;
  Sun.Type = ERenderLightType::Directional;
  Sun.Direction = {0.4f, 0.3f, -0.85f};
  Sun.Radiance = {2, 2, 1.8f, 1};
  Scene.Lights = {Key, Sun};

  auto Sky = std::make_shared<std::vector<FLinearColor>>();
  constexpr int32 W = 256, H = 128;
  for (int32 Y = 0; Y < H; ++Y)
    for (int32 X = 0; X < W; ++X) {
      // T falls from 1 in the top row to 1/128 in the last, so red goes from 0.8 to about 0.3.
      const float T = 1.0f - float(Y) / float(H);
      Sky->push_back({0.3f + 0.5f * T, 0.4f + 0.5f * T, 0.6f + 0.6f * T, 1});
    }
  Scene.Environment.Width = W;
  Scene.Environment.Height = H;
  Scene.Environment.Pixels = Sky;

  Scene.Camera.Position = {0, 0, 120};
  Scene.Camera.Forward = {0.985f, 0.0f, -0.174f};
  Scene.Camera.Right = {0, 1, 0};
  Scene.Camera.Up = {0.174f, 0.0f, 0.985f};
  Scene.Camera.HorizontalFovDegrees = 60.0f;
  return Scene;
}

}  // namespace kelvo::renderer::bench
