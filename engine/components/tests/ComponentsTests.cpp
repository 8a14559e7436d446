/*
 * Tests mesh loading, material slots and scene capture on real engine objects. The mesh test runs
 * a table of JSON texts through the parser and LoadAsset. The component test builds up state step
 * by step, so its later expectations depend on the instance made earlier. The capture test takes
 * one render target from missing, to unsized, to 16 x 8, and then through sizes that are refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/components/SceneCaptureComponent2D.h"
#include "engine/components/StaticMesh.h"
#include "engine/components/StaticMeshComponent.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "engine/image/TextureRenderTarget2D.h"
#include "engine/json/JsonValue.h"

namespace {

TSharedPtr<FJsonObject> Parse(const FString& Text) { return kelvo::json::ParseObject(Text); }

TEST(StaticMeshAsset, ReadsWholeTrianglesOverItsVerticesOnly) {
  struct FCase {
    const char* Json;
    bool bLoads;
  };
  // One good mesh, then one broken rule per row: two indices instead of three, index 3 with three
  // vertices, a negative index, a fractional index, a point with two coordinates, a coordinate
  // that is text, and no "Vertices" field.
  const FCase Cases[] = {
      {R"({"Vertices": [[0,0,0],[1,0,0],[0,1,0]], "Triangles": [0,1,2]})", true},
      {R"({"Vertices": [[0,0,0],[1,0,0],[0,1,0]], "Triangles": [0,1]})", false},
      {R"({"Vertices": [[0,0,0],[1,0,0],[0,1,0]], "Triangles": [0,1,3]})", false},
      {R"({"Vertices": [[0,0,0],[1,0,0],[0,1,0]], "Triangles": [0,1,-1]})", false},
      {R"({"Vertices": [[0,0,0],[1,0,0],[0,1,0]], "Triangles": [0,1,1.5]})", false},
      {R"({"Vertices": [[0,0],[1,0,0],[0,1,0]], "Triangles": [0,1,2]})", false},
      {R"({"Vertices": [[0,0,"x"],[1,0,0],[0,1,0]], "Triangles": [0,1,2]})", false},
      {R"({"Triangles": []})", false},
  };
  for (const FCase& Case : Cases) {
    const TSharedPtr<FJsonObject> Json = Parse(Case.Json);
    // Each text must be valid JSON, so that a refusal comes from LoadAsset and not from the
    // parser.
    ASSERT_TRUE(Json) << Case.Json;
    auto* Mesh = NewObject<UStaticMesh>(GetTransientPackage());
    EXPECT_EQ(Mesh->LoadAsset(*Json, FAssetLoadContext()), Case.bLoads) << Case.Json;
    if (!Case.bLoads) {
      // A refused asset must not leave behind the points or indices read before the error.
      EXPECT_TRUE(Mesh->Vertices.empty() && Mesh->Triangles.empty()) << Case.Json;
    }
  }
}

TEST(StaticMeshComponent, MakesDynamicInstancesOfTheGivenOrTheElementsMaterial) {
  auto* Component = NewObject<UStaticMeshComponent>(GetTransientPackage());
  EXPECT_EQ(Component->CreateDynamicMaterialInstance(0, nullptr), nullptr) << "nothing to instance";
  auto* Parent = NewObject<UMaterial>(GetTransientPackage());
  // Element 2 is set while the list is empty, so the list has to grow and slots 0 and 1 must still
  // read as null.
  UMaterialInstanceDynamic* Instance = Component->CreateDynamicMaterialInstance(2, Parent);
  ASSERT_NE(Instance, nullptr);
  EXPECT_EQ(Instance->GetParent(), Parent);
  EXPECT_EQ(Component->GetMaterial(2), Instance);
  EXPECT_EQ(Component->GetMaterial(0), nullptr);
  EXPECT_EQ(Component->GetMaterial(-1), nullptr);
  // Slot 2 now holds Instance, so a null source makes a second instance whose parent is the first
  // and not the original material.
  UMaterialInstanceDynamic* OfElement = Component->CreateDynamicMaterialInstance(2, nullptr);
  ASSERT_NE(OfElement, nullptr);
  EXPECT_EQ(OfElement->GetParent(), Instance);
  EXPECT_EQ(Component->CreateDynamicMaterialInstance(-1, Parent), nullptr);
  auto* Mesh = NewObject<UStaticMesh>(GetTransientPackage());
  EXPECT_TRUE(Component->SetStaticMesh(Mesh));
  EXPECT_FALSE(Component->SetStaticMesh(Mesh));
  EXPECT_EQ(Component->GetStaticMesh(), Mesh);
}

TEST(SceneCapture, RendersIntoATargetWithPixelsOnly) {
  auto* World = NewObject<UWorld>(nullptr, FName("CaptureWorld"));
  auto* Holder = World->SpawnActor<AActor>();
  ASSERT_NE(Holder, nullptr);
  auto* Capture = Holder->AddComponent<USceneCaptureComponent2D>("Capture");
  ASSERT_NE(Capture, nullptr);
  EXPECT_FALSE(Capture->CaptureScene()) << "no target";

  // The target is a bare object at this point; InitAutoFormat is what gives it a resource with
  // pixels.
  auto* Target = NewObject<UTextureRenderTarget2D>(Capture);
  Target->RenderTargetFormat = RTF_RGBA8_SRGB;
  Target->ClearColor = FLinearColor(1, 0, 0, 0);
  Capture->TextureTarget = Target;
  EXPECT_FALSE(Capture->CaptureScene()) << "a target without a resource";
  Target->InitAutoFormat(16, 8);
  std::vector<FColor> Pixels;
  ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
  // 16 x 8 is 128 pixels.
  ASSERT_EQ(Pixels.size(), 128u);
  EXPECT_EQ(Pixels[0], FColor(255, 0, 0, 0)) << "cleared to its clear colour";
  EXPECT_TRUE(Capture->CaptureScene());
  ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
  EXPECT_EQ(Pixels.size(), 128u);
  EXPECT_EQ(Pixels[0].A, 0) << "the renderer's opaque frame replaced the clear, alpha as 1 - opacity";
  // The aspect ratio follows the target's size: 16 / 8 = 2.
  EXPECT_NEAR(Capture->GetCaptureView().AspectRatio, 2.0f, 1e-6);

  // A zero width, a negative height and a width of 16385 are refused. The target had a resource
  // from the 16 x 8 call, so the null check also shows that a refused size drops the old one.
  for (const auto& [X, Y] : {std::pair{0, 8}, {16, -1}, {16385, 8}}) {
    Target->InitAutoFormat(X, Y);
    EXPECT_EQ(Target->GameThread_GetRenderTargetResource(), nullptr) << X << " x " << Y;
    EXPECT_FALSE(Capture->CaptureScene());
  }
  World->EndPlay(EEndPlayReason::Quit);
}

}  // namespace
