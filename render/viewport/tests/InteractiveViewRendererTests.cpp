#include <gtest/gtest.h>

#include "engine/framework/CameraComponent.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "render/viewport/InteractiveViewRenderer.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::render::FInteractiveViewRenderer;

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
  EXPECT_EQ(PassesUntilDone(Size), FInteractiveViewRenderer::RestingSamples) << "one sample a pass";
  EXPECT_EQ(Renderer.GetSampleCount(0), FInteractiveViewRenderer::RestingSamples);
  EXPECT_EQ(Pixels.size(), 64u * 36u);
  EXPECT_FALSE(Renderer.DrawPass(*Client, Size, Pixels)) << "nothing changed: no work";

  Viewer->SetActorLocation(Viewer->GetActorLocation() + FVector(10, 0, 0));
  EXPECT_TRUE(Renderer.DrawPass(*Client, Size, Pixels));
  EXPECT_EQ(Renderer.GetSampleCount(0), 1) << "a moved camera starts over";

  EXPECT_TRUE(Renderer.DrawPass(*Client, FIntPoint(80, 40), Pixels));
  EXPECT_EQ(Renderer.GetSampleCount(0), 1) << "a new size starts over";
  EXPECT_EQ(Pixels.size(), 80u * 40u);
}

TEST(SceneSignatureTest, WhatAViewShowsChangesTheSignature) {
  kelvo::renderer::FRenderScene Scene;
  Scene.Materials.resize(1);
  Scene.Meshes.resize(1);
  Scene.Meshes[0].Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const uint64 Base = kelvo::render::SceneSignature(Scene);
  EXPECT_EQ(kelvo::render::SceneSignature(Scene), Base) << "the same scene, the same signature";
  struct FChange {
    const char* Name;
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
    kelvo::renderer::FRenderScene Changed = Scene;
    Change.Apply(Changed);
    EXPECT_NE(kelvo::render::SceneSignature(Changed), Base) << Change.Name;
  }
}

}  // namespace
