/*
 * Drives the interactive renderer pass by pass against a running test engine and checks when it
 * draws, when it rests and what its pixels show. A test sets up the world, calls DrawPass until it
 * returns false, changes something and looks at the sample count, the gather count or the colours
 * of the next picture. The renderer and its pixel buffer live in the fixture, so what one call
 * gathers carries over to the next within a test. The last test needs no engine and compares
 * signatures of scenes built by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>

#include "engine/framework/CameraComponent.h"
#include "engine/framework/CineCameraComponent.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/LightComponent.h"
#include "engine/framework/OpenColorIO.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/framework/World.h"
#include "render/viewport/InteractiveViewRenderer.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::render::FInteractiveViewRenderer;

// Gives the first player controller a pawn whose root is a camera, so moving the pawn moves the
// view the renderer draws.
class InteractiveViewRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Client = GEngine()->GameViewport;
    ASSERT_NE(Client, nullptr);
    Controller = UGameplayStatics::GetPlayerController(Engine.GetWorld(), 0);
    ASSERT_NE(Controller, nullptr);
    Viewer = Engine.GetWorld()->SpawnActor<APawn>(APawn::StaticClass());
    Viewer->SetRootComponent(Viewer->AddComponent<UCameraComponent>("Camera"));
    Controller->Possess(Viewer);
    Client->LayoutPlayers();
  }
  // Counts the passes that did work; the final call, which returns false, is not counted, so a
  // view already at rest gives 0. The cap of 100 turns a renderer that never rests into a failed
  // comparison instead of an endless loop. Pixels holds the finished picture afterwards.
  int32 PassesUntilDone(FIntPoint Size) {
    int32 Passes = 0;
    while (Passes < 100 && Renderer.DrawPass(*Client, Size, Pixels)) ++Passes;
    return Passes;
  }

  kelvo::test::FKelvoTestEngine Engine;
  UGameViewportClient* Client = nullptr;
  APlayerController* Controller = nullptr;
  APawn* Viewer = nullptr;
  FInteractiveViewRenderer Renderer;
  std::vector<FColor> Pixels;
};

TEST_F(InteractiveViewRendererTest, ARestingViewGathersItsSamplesThenRestsAndAMoveStartsOver) {
  const FIntPoint Size(64, 36);
  // The view starts with no samples, so the number of passes and the number of samples must agree.
  EXPECT_EQ(PassesUntilDone(Size), FInteractiveViewRenderer::RestingSamples) << "one sample a pass";
  EXPECT_EQ(Renderer.GetSampleCount(0), FInteractiveViewRenderer::RestingSamples);
  EXPECT_EQ(Pixels.size(), 64u * 36u);
  EXPECT_FALSE(Renderer.DrawPass(*Client, Size, Pixels)) << "nothing changed: no work";

  Viewer->SetActorLocation(Viewer->GetActorLocation() + FVector(10, 0, 0));
  EXPECT_TRUE(Renderer.DrawPass(*Client, Size, Pixels));
  // A renderer that kept its old samples would not be back at 1 here.
  EXPECT_EQ(Renderer.GetSampleCount(0), 1) << "a moved camera starts over";

  // The view has one sample from the move, so a renderer that overlooked the new size would reach
  // 2 in this pass.
  EXPECT_TRUE(Renderer.DrawPass(*Client, FIntPoint(80, 40), Pixels));
  EXPECT_EQ(Renderer.GetSampleCount(0), 1) << "a new size starts over";
  EXPECT_EQ(Pixels.size(), 80u * 40u);
}

// The idle window asks for a pass a few times a second: at rest that must not
// take a snapshot of the scene, and each change made from code (no input)
// must still show.
TEST_F(InteractiveViewRendererTest, ARestingViewTakesNoSnapshotUntilSomethingItShowsChanges) {
  Viewer->SetActorLocation(FVector(-100, 0, 0));
  AActor* Model = Engine.GetWorld()->SpawnActor<AActor>(AActor::StaticClass());
  auto* Mesh = Model->AddComponent<UProceduralMeshComponent>("Mesh");
  Model->SetRootComponent(Mesh);
  Mesh->RegisterComponent();
  // A triangle around the origin in the plane X = 0, with the camera 100 units before it.
  ASSERT_TRUE(Mesh->CreateMeshSection_LinearColor(0, {{0, -50, -50}, {0, 50, -50}, {0, 0, 50}}, {0, 1, 2}, {}, {}, {},
                                                  {}, {}, {}, {}, false));
  UMaterial* Parent = NewObject<UMaterial>(GetTransientPackage(), FName("M_IdleParent"));
  UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(Parent, GetTransientPackage());
  // The texture is bound to the mesh's material, so new pixels in it can matter to the view.
  UTexture2D* Map = UTexture2D::CreateTransient(2, 2);
  Material->SetTextureParameterValue("BaseColorMap", Map);
  Mesh->SetMaterial(0, Material);
  auto* Light = Model->AddComponent<UPointLightComponent>("Light");
  Light->RegisterComponent();

  const FIntPoint Size(32, 18);
  // The loop below relies on a view at rest from its first step on, so the picture is finished
  // here.
  ASSERT_EQ(PassesUntilDone(Size), FInteractiveViewRenderer::RestingSamples);
  struct FChange {
    const char* Name;
    std::function<void()> Apply;
  };
  // The order matters, as the changes are applied one after another and not undone. Showing the
  // model is a change because the step before hid it, and the light's intensity comes after that
  // because the light belongs to the model: WorldInputsDigest passes over the components of a
  // hidden actor.
  const FChange Changes[] = {
      {"a material value set from code",
       [&] {
         Material->SetVectorParameterValue("BaseColor", {1, 0, 0, 1});
       }},
      {"new pixels in a texture", [&] { Map->UpdateResource(); }},
      {"a moved model", [&] { Model->SetActorLocation(FVector(0, 10, 0)); }},
      {"a hidden model", [&] { Model->SetActorHiddenInGame(true); }},
      {"a shown model", [&] { Model->SetActorHiddenInGame(false); }},
      {"a light's intensity", [&] { Light->SetIntensity(20000.0f); }},
      {"a new mesh section",
       [&] {
         ASSERT_TRUE(Mesh->CreateMeshSection_LinearColor(1, {{0, 0, 0}, {0, 10, 0}, {0, 0, 10}}, {0, 1, 2}, {}, {}, {},
                                                         {}, {}, {}, {}, false));
       }},
      {"a moved camera", [&] { Viewer->SetActorLocation(FVector(-120, 0, 0)); }},
  };
  for (const FChange& Change : Changes) {
    const int64 Before = Renderer.GetGatherCount();
    // Both checks are needed: a pass could return false and still have gathered the scene, which
    // the gather count gives away.
    for (int32 Pass = 0; Pass < 50; ++Pass) EXPECT_FALSE(Renderer.DrawPass(*Client, Size, Pixels));
    EXPECT_EQ(Renderer.GetGatherCount(), Before) << "at rest before " << Change.Name;
    Change.Apply();
    EXPECT_TRUE(Renderer.DrawPass(*Client, Size, Pixels)) << Change.Name;
    EXPECT_EQ(Renderer.GetSampleCount(0), 1) << Change.Name << " starts the picture over";
    // The pass that noticed the change already took the first sample, so one fewer is left.
    // Running to the end also brings the view to rest for the next change.
    EXPECT_EQ(PassesUntilDone(Size), FInteractiveViewRenderer::RestingSamples - 1) << Change.Name;
  }
}

// The colour space chosen for the display ("KELVO.ColorSpace" writes the game
// viewport's display configuration) shows in the views as in a still.
TEST_F(InteractiveViewRendererTest, TheDisplayColourTransformAppliesToTheViews) {
  Viewer->SetActorLocation(FVector(-100, 0, 0));
  AActor* Model = Engine.GetWorld()->SpawnActor<AActor>(AActor::StaticClass());
  auto* Mesh = Model->AddComponent<UProceduralMeshComponent>("Mesh");
  Model->SetRootComponent(Mesh);
  Mesh->RegisterComponent();
  ASSERT_TRUE(Mesh->CreateMeshSection_LinearColor(0, {{0, -80, -80}, {0, 80, -80}, {0, 80, 80}, {0, -80, 80}},
                                                  {0, 1, 2, 0, 2, 3}, {}, {}, {}, {}, {}, {}, {}, false));
  // Unlit mid grey: what the screen shows of it is the display's curve alone.
  UMaterial* Parent = NewObject<UMaterial>(GetTransientPackage(), FName("M_DisplayParent"));
  Parent->ShadingModel = EMaterialShadingModel::MSM_Unlit;
  // With both sides drawn, the winding of the two triangles can't hide the square.
  Parent->bTwoSided = true;
  UMaterialInstanceDynamic* Grey = UMaterialInstanceDynamic::Create(Parent, GetTransientPackage());
  // Three different channel values, so a transform that mixes channels shows as well as one that
  // bends the curve.
  Grey->SetVectorParameterValue("BaseColor", {0.3f, 0.2f, 0.1f, 1});
  Mesh->SetMaterial(0, Grey);
  const FIntPoint Size(24, 24);
  // Draws to rest and reads pixel (12, 12) of 24 x 24, at index 12 * 24 + 12 = 300. If a change
  // did not start the picture over, this would read the old pixels again, so the comparisons below
  // also test that a new transform is noticed.
  const auto Middle = [&] {
    PassesUntilDone(Size);
    const FColor& P = Pixels[static_cast<size_t>(12 * Size.X + 12)];
    return std::array<int, 3>{P.R, P.G, P.B};
  };
  // Read before a display configuration is set up here, as the measure for the cases below.
  const std::array<int, 3> Plain = Middle();
  FOpenColorIODisplayConfiguration& Display = FOpenColorIODisplayManager::Get().FindOrAddDisplayConfiguration(Client);
  struct FCase {
    const char* Destination;
    bool bLikePlain;  // the screen's own curve is sRGB
  };
  for (const FCase& Case : {FCase{"Output - sRGB", true}, FCase{"None", false}, FCase{"ACES - ACEScg", false}}) {
    SCOPED_TRACE(Case.Destination);
    Display.bIsEnabled = true;
    Display.ColorConfiguration.DestinationColorSpace.ColorSpaceName = Case.Destination;
    // Holds for the destination "None" too: an enabled configuration yields a colour space
    // whichever of these names it carries.
    ASSERT_EQ(kelvo::render::DisplayColorSpace(*Client).has_value(), true);
    const std::array<int, 3> Shown = Middle();
    // The sum over the three channels: a shift of 2 levels in each gives 6, which still passes as
    // the same picture, while a real change has to exceed 15. The gap between them keeps rounding
    // from deciding the result.
    const int Difference =
        std::abs(Shown[0] - Plain[0]) + std::abs(Shown[1] - Plain[1]) + std::abs(Shown[2] - Plain[2]);
    if (Case.bLikePlain)
      EXPECT_LE(Difference, 6) << "sRGB through the transform is what the screen showed";
    else
      EXPECT_GT(Difference, 15) << "the transform changes what the views show";
  }
  Display.bIsEnabled = false;
  EXPECT_FALSE(kelvo::render::DisplayColorSpace(*Client).has_value());
  const std::array<int, 3> Back = Middle();
  // An exact match, without the tolerance used above: switching the transform off has to bring
  // back the same pixels.
  EXPECT_EQ(Back, Plain) << "disabled, the views are as before";
  // The manager is reached through a global accessor, so the entry for this client is taken out
  // before the test ends.
  FOpenColorIODisplayManager::Get().RemoveDisplayConfiguration(Client);
}

// What the panels ask for shows in the views: the post-process over the
// picture, and the outline of the highlighted material around its meshes.
TEST_F(InteractiveViewRendererTest, TheViewsDrawThePostProcessAndTheHighlightedMaterialsOutline) {
  Viewer->SetActorLocation(FVector(-100, 0, 0));
  AActor* Model = Engine.GetWorld()->SpawnActor<AActor>(AActor::StaticClass());
  auto* Mesh = Model->AddComponent<UProceduralMeshComponent>("Mesh");
  Model->SetRootComponent(Mesh);
  Mesh->RegisterComponent();
  ASSERT_TRUE(Mesh->CreateMeshSection_LinearColor(0, {{0, -20, -20}, {0, 20, -20}, {0, 20, 20}, {0, -20, 20}},
                                                  {0, 1, 2, 0, 2, 3}, {}, {}, {}, {}, {}, {}, {}, false));
  UMaterial* Parent = NewObject<UMaterial>(GetTransientPackage(), FName("M_OutlineParent"));
  Parent->ShadingModel = EMaterialShadingModel::MSM_Unlit;
  Parent->bTwoSided = true;
  UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(Parent, GetTransientPackage());
  Material->SetVectorParameterValue("BaseColor", {0.5f, 0.5f, 0.5f, 1});
  Mesh->SetMaterial(0, Material);
  // A grey wall behind, filling the view out to its corners.
  ASSERT_TRUE(
      Mesh->CreateMeshSection_LinearColor(1, {{300, -900, -900}, {300, 900, -900}, {300, 900, 900}, {300, -900, 900}},
                                          {0, 1, 2, 0, 2, 3}, {}, {}, {}, {}, {}, {}, {}, false));
  UMaterialInstanceDynamic* Wall = UMaterialInstanceDynamic::Create(Parent, GetTransientPackage());
  Wall->SetVectorParameterValue("BaseColor", {0.2f, 0.2f, 0.2f, 1});
  Mesh->SetMaterial(1, Wall);
  const FIntPoint Size(64, 36);
  // Returns a copy of the pixels, so an earlier picture stays as it was while later ones overwrite
  // the shared buffer.
  const auto Draw = [&] {
    PassesUntilDone(Size);
    return Pixels;
  };
  // Counts strongly green pixels. A grey has equal channels and can't have green above 200 with
  // red below 60, so neither the square nor the wall adds to the count.
  const auto Green = [](const std::vector<FColor>& Px) {
    int32 Count = 0;
    for (const FColor& P : Px) Count += P.G > 200 && P.R < 60 && P.B < 60;
    return Count;
  };
  const std::vector<FColor> Plain = Draw();
  EXPECT_EQ(Green(Plain), 0);

  Material->SetVectorParameterValue("HighlightColor", {0, 1, 0, 1});
  // A full ring 2 pixels wide around a 13 pixel square covers 17 * 17 - 13 * 13 = 120 pixels. The
  // floor of 60 asks for half of that, which leaves room for soft edges.
  const std::vector<FColor> Outlined = Draw();
  // A ring two pixels wide around a square of about 13 pixels a side.
  EXPECT_GT(Green(Outlined), 60);
  // Pixel (32, 18) is the middle of the view and lies on the square, so it shows whether the
  // highlight also tints the surface.
  EXPECT_EQ(Outlined[static_cast<size_t>(18) * 64 + 32], Plain[static_cast<size_t>(18) * 64 + 32]) << "inside stays";
  Material->SetVectorParameterValue("HighlightColor", {0, 0, 0, 1});
  EXPECT_EQ(Green(Draw()), 0) << "black ends the highlight";

  // A strong vignette, once "Effects on" switches it on.
  auto* Camera = Viewer->FindComponentByClass<UCameraComponent>();
  // The value alone must change nothing; the override flag set further down is what brings it into
  // the picture.
  Camera->PostProcessSettings.VignetteIntensity = 1.0f;
  EXPECT_EQ(Draw(), Plain) << "not switched on: not drawn";
  Camera->PostProcessSettings.bOverride_VignetteIntensity = true;
  const std::vector<FColor> Vignetted = Draw();
  // A vignette darkens towards the corners, so the middle has to match exactly.
  EXPECT_EQ(Vignetted[static_cast<size_t>(18) * 64 + 32], Plain[static_cast<size_t>(18) * 64 + 32]);
  // Index 1 is the second pixel of the top row. The sum is made in int, so adding 20 can't wrap
  // around as it would in a byte, and the wall behind keeps this pixel bright enough to lose that
  // much.
  EXPECT_LT(Vignetted[1].G + 20, Plain[1].G) << "a corner darkens";
  Model->Destroy();
}

// A moving view is drawn from the lens's centre; at rest its samples walk
// the lens, and what is out of focus blurs.
TEST_F(InteractiveViewRendererTest, ARestingViewOfAFocusedCineCameraBlursWhatIsOutOfFocus) {
  // A second pawn carries the cine camera, so the fixture's viewer keeps its plain one and can be
  // possessed again at the end.
  APawn* Cine = Engine.GetWorld()->SpawnActor<APawn>(APawn::StaticClass());
  auto* Lens = Cine->AddComponent<UCineCameraComponent>("Lens");
  Cine->SetRootComponent(Lens);
  Lens->RegisterComponent();
  Cine->SetActorLocation(FVector(-500, 0, 0));
  Controller->Possess(Cine);
  Lens->SetCurrentAperture(1.2f);
  FCameraFocusSettings Focus = Lens->FocusSettings;
  // The focus is at 30 units while the wall stands 500 units from the camera, so with the wide
  // aperture its edge is far out of focus.
  Focus.ManualFocusDistance = 30.0f;
  Lens->SetFocusSettings(Focus);
  // A white wall filling the right half of the view.
  AActor* Wall = Engine.GetWorld()->SpawnActor<AActor>(AActor::StaticClass());
  auto* Mesh = Wall->AddComponent<UProceduralMeshComponent>("Mesh");
  Wall->SetRootComponent(Mesh);
  Mesh->RegisterComponent();
  // The wall begins at Y = 0, straight ahead of the camera, so its edge falls in the middle of the
  // picture. The triangles are listed in both windings.
  ASSERT_TRUE(Mesh->CreateMeshSection_LinearColor(0, {{0, 0, -900}, {0, 900, -900}, {0, 900, 900}, {0, 0, 900}},
                                                  {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}, {}, {}, {}, {}, {}, {}, {},
                                                  false));
  UMaterial* White = NewObject<UMaterial>(GetTransientPackage(), FName("M_LensWall"));
  White->ShadingModel = EMaterialShadingModel::MSM_Unlit;
  // Set in the parent's defaults because the mesh uses this material directly, without an instance
  // to carry the value.
  White->Defaults.Vectors.Add(FName("BaseColor"), FLinearColor(1, 1, 1, 1));
  Mesh->SetMaterial(0, White);
  const FIntPoint Size(64, 8);
  // Counts the pixels of row 4 that are neither nearly black nor nearly white. With a white wall
  // against an empty background, those are the width of the blurred edge.
  const auto Soft = [&] {
    int32 Count = 0;
    for (int32 X = 0; X < Size.X; ++X) {
      const uint8 G = Pixels[static_cast<size_t>(4) * Size.X + X].G;
      Count += G > 10 && G < 245;
    }
    return Count;
  };
  // Exactly one pass, so the picture holds the first sample alone.
  ASSERT_TRUE(Renderer.DrawPass(*Client, Size, Pixels));
  EXPECT_LE(Soft(), 2) << "the first sample looks through the lens's centre";
  PassesUntilDone(Size);
  EXPECT_GE(Soft(), 6) << "at rest the edge of the wall, far out of focus, is wide";
  // The controller goes back to the viewer before the pawn it was looking through is destroyed.
  Controller->Possess(Viewer);
  Wall->Destroy();
  Cine->Destroy();
}

// Builds a scene of one material and one triangle by hand. The repeated call on the same scene
// matters as much as the changes: a signature that varied by itself would pass the checks below
// while a view could never rest.
TEST(SceneSignatureTest, WhatAViewShowsChangesTheSignature) {
  kelvo::renderer::FRenderScene Scene;
  Scene.Materials.resize(1);
  Scene.Meshes.resize(1);
  Scene.Meshes[0].Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const uint64 Base = kelvo::render::SceneSignature(Scene);
  EXPECT_EQ(kelvo::render::SceneSignature(Scene), Base) << "the same scene, the same signature";
  struct FChange {
    const char* Name;
    // A plain function pointer is enough, as the lambdas below capture nothing and get the scene
    // to change as an argument.
    void (*Apply)(kelvo::renderer::FRenderScene&);
  };
  const FChange Changes[] = {
      {"base colour", [](auto& S) { S.Materials[0].BaseColor = FLinearColor(0, 0, 1, 1); }},
      {"roughness", [](auto& S) { S.Materials[0].Roughness = 0.25f; }},
      {"camera position", [](auto& S) { S.Camera.Position.X += 1.0f; }},
      {"camera direction",
       [](auto& S) {
         S.Camera.Forward = {0, 1, 0};
       }},
      {"field of view", [](auto& S) { S.Camera.HorizontalFovDegrees = 45.0f; }},
      {"a moved mesh", [](auto& S) { S.Meshes[0].Positions.back().Z = 2.0f; }},
      {"another mesh", [](auto& S) { S.Meshes.emplace_back(); }},
      {"a light", [](auto& S) { S.Lights.emplace_back(); }},
      {"environment intensity", [](auto& S) { S.Environment.Intensity = 2.0f; }},
  };
  for (const FChange& Change : Changes) {
    // Each change works on a fresh copy and is compared with the same base, so one that has no
    // effect can't hide behind an earlier one.
    kelvo::renderer::FRenderScene Changed = Scene;
    Change.Apply(Changed);
    EXPECT_NE(kelvo::render::SceneSignature(Changed), Base) << Change.Name;
  }
}

}  // namespace
