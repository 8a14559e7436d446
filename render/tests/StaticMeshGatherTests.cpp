/*
 * Checks how the static mesh components of a world become meshes and materials of a render scene,
 * and how that scene is then drawn. SetUp builds one world with a single translucent plane facing
 * the origin, and Gather turns its current state into a fresh scene. The tests compare the
 * gathered numbers, break the plane in one way at a time and count the triangles left, and finally
 * render the plane with the rasteriser and the path tracer, expecting the same mean colour from
 * both.
 */
#include "render/pipeline/StaticMeshGather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/components/StaticMesh.h"
#include "engine/components/StaticMeshComponent.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "engine/renderer/pathtracer/PathTracer.h"
#include "engine/renderer/raster/Rasterizer.h"

namespace {

using kelvo::renderer::FRenderScene;

// A world with one actor holding a unit plane (the focus plane's mesh) at X = 200,
// scaled up and turned to face the camera at the origin, tinted like the focus plane.
class StaticMeshGatherTest : public ::testing::Test {
 public:
  void SetUp() override {
    World = NewObject<UWorld>(nullptr, FName("StaticMeshWorld"));
    Holder = World->SpawnActor<AActor>();
    Mesh = NewObject<UStaticMesh>(GetTransientPackage());
    // A unit square in the local XY plane. Its two triangles share corners 0 and 2, while corner 1
    // belongs only to the first and corner 3 only to the second; the expected counts of the broken
    // meshes rest on this.
    Mesh->Vertices = {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}};
    Mesh->Triangles = {0, 1, 2, 0, 2, 3};
    Tint = NewObject<UMaterial>(GetTransientPackage());
    Tint->BlendMode = EBlendMode::BLEND_Translucent;
    Tint->ShadingModel = EMaterialShadingModel::MSM_Unlit;
    Tint->bTwoSided = true;
    // The alpha of 0.2 serves as the opacity, since the material is translucent.
    Tint->Defaults.Vectors.Add(FName("Color"), FLinearColor(1, 0, 0, 0.2f));
    Plane = Holder->AddComponent<UStaticMeshComponent>("Plane");
    ASSERT_NE(Plane, nullptr);
    Plane->RegisterComponentWithWorld(World);
    Plane->SetStaticMesh(Mesh);
    Plane->SetMaterial(0, Tint);
    Plane->CastShadow = false;
    // The pitch of 90 degrees stands the flat square upright, so all four corners end up at X =
    // 200.
    Plane->SetWorldLocationAndRotation(FVector(200, 0, 0), FRotator(90, 0, 0));
    // Corners at 0.5 scaled by 1000 lie 500 to each side. Seen from the origin at a distance of
    // 200, the plane fills a view up to about 136 degrees wide.
    Plane->SetRelativeScale3D(FVector(1000, 1000, 1));
    World->BeginPlay();
  }
  void TearDown() override { World->EndPlay(EEndPlayReason::Quit); }

  // Each call starts from an empty scene, so the counts reflect only the world as it stands at
  // that moment.
  FRenderScene Gather() const {
    FRenderScene Scene;
    kelvo::render::AddStaticMeshes(*World, Scene);
    return Scene;
  }

  UWorld* World = nullptr;
  AActor* Holder = nullptr;
  UStaticMesh* Mesh = nullptr;
  UMaterial* Tint = nullptr;
  UStaticMeshComponent* Plane = nullptr;
};

TEST_F(StaticMeshGatherTest, AShownComponentBecomesWorldSpaceTrianglesWithItsMaterial) {
  const FRenderScene Scene = Gather();
  ASSERT_EQ(Scene.Meshes.size(), 1u);
  const kelvo::renderer::FRenderMesh& M = Scene.Meshes[0];
  EXPECT_EQ(M.Indices, (std::vector<uint32>{0, 1, 2, 0, 2, 3}));
  ASSERT_EQ(M.Positions.size(), 4u);
  for (const kelvo::renderer::FVec3f& P : M.Positions) {
    // The signs of Y and Z depend on the corner and on the direction of the turn, so only X is
    // compared with its sign.
    EXPECT_NEAR(P.X, 200.0f, 1e-3f) << "turned to stand across the view";
    EXPECT_NEAR(std::abs(P.Y), 500.0f, 1e-2f);
    EXPECT_NEAR(std::abs(P.Z), 500.0f, 1e-2f);
  }
  EXPECT_FALSE(M.bCastShadow);
  // Stops the test on a mismatch, because the next line reads the first material.
  ASSERT_EQ(M.MaterialIndex, 0);
  const kelvo::renderer::FRenderMaterial& Mat = Scene.Materials[0];
  EXPECT_EQ(Mat.BlendMode, EBlendMode::BLEND_Translucent);
  EXPECT_EQ(Mat.ShadingModel, kelvo::renderer::EShadingModel::Unlit);
  EXPECT_EQ(Mat.BaseColor, FLinearColor(1, 0, 0, 0.2f)) << "the one colour is the tint and its opacity";
}

TEST_F(StaticMeshGatherTest, HiddenEmptyAndBrokenMeshesAreLeftOut) {
  // Each case names its change, makes it and gives the number of triangles that must survive out
  // of two. Entry 4 of the index list lies in the second triangle and entry 0 in the first, so
  // either bad index costs one triangle. The non-finite corner 1 is used by the first triangle
  // only. A missing material removes nothing, so both remain.
  struct FCase {
    const char* Name;
    void (*Break)(StaticMeshGatherTest&);
    size_t Triangles;
  } const Cases[] = {
      {"hidden component", [](StaticMeshGatherTest& T) { T.Plane->SetVisibility(false); }, 0},
      {"hidden in game", [](StaticMeshGatherTest& T) { T.Plane->bHiddenInGame = true; }, 0},
      {"hidden actor", [](StaticMeshGatherTest& T) { T.Holder->SetActorHiddenInGame(true); }, 0},
      {"no mesh", [](StaticMeshGatherTest& T) { T.Plane->SetStaticMesh(nullptr); }, 0},
      {"an index past the vertices", [](StaticMeshGatherTest& T) { T.Mesh->Triangles[4] = 9; }, 1},
      {"a negative index", [](StaticMeshGatherTest& T) { T.Mesh->Triangles[0] = -1; }, 1},
      {"a non-finite corner", [](StaticMeshGatherTest& T) { T.Mesh->Vertices[1].X = std::nan(""); }, 1},
      {"no material", [](StaticMeshGatherTest& T) { T.Plane->SetMaterial(0, nullptr); }, 2},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The framework has already run SetUp once, so that world ends first. The world of the last
    // case is ended by the framework's own TearDown.
    TearDown();  // a fresh world for each case
    SetUp();
    C.Break(*this);
    const FRenderScene Scene = Gather();
    size_t Triangles = 0;
    // Three indices make one triangle. Summing over the meshes lets a case with no triangles pass
    // whether the scene has no mesh or an empty one.
    for (const kelvo::renderer::FRenderMesh& M : Scene.Meshes) Triangles += M.Indices.size() / 3;
    EXPECT_EQ(Triangles, C.Triangles);
  }
}

// The plane tints what lies behind it in a still, as the focus plane shows the focus.
TEST_F(StaticMeshGatherTest, BothRenderersDrawTheTranslucentPlane) {
  FRenderScene Scene = Gather();
  // With the environment hidden from the camera, the plane is seen against the plain white
  // background.
  Scene.Environment.bVisibleToCamera = false;
  Scene.Environment.BackgroundColor = {1, 1, 1, 1};
  kelvo::renderer::FRenderSettings S;
  S.Width = 16;
  S.Height = 16;
  S.SamplesPerPixel = 16;
  const kelvo::renderer::FRasterizer Rasteriser;
  const kelvo::renderer::FPathTracer PathTracer;
  for (const kelvo::renderer::IRenderer* Renderer : {static_cast<const kelvo::renderer::IRenderer*>(&Rasteriser),
                                                     static_cast<const kelvo::renderer::IRenderer*>(&PathTracer)}) {
    SCOPED_TRACE(Renderer == &Rasteriser ? "rasteriser" : "path tracer");
    // Where the path tracer cannot run, the test still covers the rasteriser.
    if (Renderer == &PathTracer && !kelvo::renderer::FPathTracer::CanRun()) continue;
    kelvo::renderer::FRenderedImage Image;
    FString Error;
    ASSERT_TRUE(Renderer->Render(Scene, S, Image, Error)) << Error;
    // The path tracer lets a sample through the plane with a fifth's chance of stopping it.
    FLinearColor Mean(0, 0, 0, 0);
    for (const FLinearColor& C : Image.Pixels) {
      Mean.R += C.R / float(Image.Pixels.size());
      Mean.G += C.G / float(Image.Pixels.size());
    }
    // Red is 1 in both the tint and the background, so the blend is 0.2 * 1 + 0.8 * 1 = 1 however
    // many samples the plane stops.
    EXPECT_NEAR(Mean.R, 1.0f, 1e-3f);
    // Green is 0.2 * 0 + 0.8 * 1 = 0.8. With 16 * 16 pixels of 16 samples, 4096 independent
    // samples would spread the mean by about 0.006, well inside the tolerance.
    EXPECT_NEAR(Mean.G, 0.8f, 0.03f) << "a fifth of red over white";
  }
}

}  // namespace
