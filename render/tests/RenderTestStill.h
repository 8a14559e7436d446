#pragma once
// The pieces of a still render test: a subject square in front of the player's
// camera, a small still job, and reading back the PNG it wrote.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "engine/core/FileHelper.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/Actor.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/World.h"
#include "engine/image/ImageDecoder.h"
#include "engine/image/Material.h"
#include "session/RenderJob.h"

namespace kelvo::test {

struct FPixel {
  uint8 R, G, B, A;
};

// A two-sided square of 120 cm facing a camera at the origin looking along +X,
// 300 cm ahead, in the subject layer.
inline AActor* AddSubjectSquare(UWorld& World, UMaterialInterface* Material = nullptr) {
  AActor* Subject = World.SpawnActor<AActor>();
  auto* Mesh = Subject->AddComponent<UProceduralMeshComponent>("Mesh");
  Subject->SetRootComponent(Mesh);
  Mesh->RegisterComponent();
  const std::vector<FVector> Corners = {{300, -60, -60}, {300, 60, -60}, {300, 60, 60}, {300, -60, 60}};
  const std::vector<int32> Triangles = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  const std::vector<FVector> Normals(4, FVector(-1, 0, 0));
  EXPECT_TRUE(Mesh->CreateMeshSection_LinearColor(0, Corners, Triangles, Normals, {}, {}, {}, {}, {}, {}, false));
  if (Material) Mesh->SetMaterial(0, Material);
  Subject->Layers.push_back(FName("SubjectLayer"));
  return Subject;
}

// A 32 x 24 still written as Name.png into Dir.
inline FRenderJob StillJob(const FTempDir& Dir, const FString& Name, bool bAlpha) {
  FRenderJob Job;
  Job.Name = Name;
  Job.OutputFile = Dir / (Name + ".png");
  Job.ResX = 32;
  Job.ResY = 24;
  Job.bAlphaMask = bAlpha;
  return Job;
}

inline TOptional<FDecodedImage> ReadImage(const FString& File) {
  std::vector<uint8> Bytes;
  if (!FFileHelper::LoadFileToArray(Bytes, File)) return std::nullopt;
  return FImageDecoder::Decode(Bytes);
}

inline FPixel PixelAt(const FDecodedImage& Image, int32 X, int32 Y) {
  const uint8* P = &Image.BGRA[(static_cast<std::size_t>(Y) * Image.Width + X) * 4];
  return {P[2], P[1], P[0], P[3]};
}

}  // namespace kelvo::test
