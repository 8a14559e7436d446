/*
 * Builds uncompressed BMP images in memory, pixel by pixel through a callback, and imports a small
 * text format that turns words into meshes and textures. A model text made by FakeModelText can be
 * saved to disk and read back by Import, which hangs each mesh on the subject's orient component
 * and hands image paths to LoadImage.
 */
#include "model/tests/ImportTestFiles.h"

#include <sstream>

#include "engine/core/FileHelper.h"
#include "engine/image/Material.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"

namespace kelvo::test {

KELVO_IMPLEMENT_CLASS(UTestFakeImporter, "TestFakeImporter", "/Script/KELVOTests")

namespace {

// Low byte first, the order BMP uses: 0x1234 is stored as 34 12. Bits above the low sixteen are
// dropped.
void PutU16(std::vector<uint8>& Out, uint32 Value) {
  Out.push_back(uint8(Value));
  Out.push_back(uint8(Value >> 8));
}
void PutU32(std::vector<uint8>& Out, uint32 Value) {
  PutU16(Out, Value & 0xFFFF);
  PutU16(Out, Value >> 16);
}

}  // namespace

std::vector<uint8> MakeBmp(int32 Width, int32 Height, const std::function<FBgra(int32, int32)>& Pixel) {
  std::vector<uint8> Out;
  // With four bytes per pixel each row is already a multiple of four bytes, so BMP's row padding
  // never arises. A 4 x 2 image has 32 pixel bytes and 86 bytes in all.
  const uint32 PixelBytes = uint32(Width) * uint32(Height) * 4;
  Out.push_back('B');
  Out.push_back('M');
  PutU32(Out, 14 + 40 + PixelBytes);
  PutU32(Out, 0);
  PutU32(Out, 14 + 40);
  PutU32(Out, 40);
  PutU32(Out, uint32(Width));
  PutU32(Out, uint32(-Height));  // top-down
  PutU16(Out, 1);
  PutU16(Out, 32);
  PutU32(Out, 0);  // BI_RGB
  PutU32(Out, PixelBytes);
  PutU32(Out, 2835);
  PutU32(Out, 2835);
  PutU32(Out, 0);
  PutU32(Out, 0);
  for (int32 Y = 0; Y < Height; ++Y)
    for (int32 X = 0; X < Width; ++X) {
      const FBgra P = Pixel(X, Y);
      Out.insert(Out.end(), {P.B, P.G, P.R, P.A});
    }
  return Out;
}

std::vector<uint8> MakeSolidBmp(int32 Width, int32 Height, FBgra Colour) {
  return MakeBmp(Width, Height, [Colour](int32, int32) { return Colour; });
}

bool WriteBytes(const FString& Path, const std::vector<uint8>& Bytes) {
  return FFileHelper::SaveArrayToFile(Bytes, Path);
}

TSet<FString> UTestFakeImporter::GetSupportedExtensions() const {
  TSet<FString> Extensions;
  Extensions.Add("kfake");
  return Extensions;
}

bool UTestFakeImporter::Import() {
  FString Text;
  if (!Subject || !FFileHelper::LoadFileToString(Text, FileName)) return false;
  USceneComponent* Parent = Subject->GetOrientComponent();
  std::istringstream Lines(Text);
  FString Kind;
  // Words are split at whitespace, so names and paths must not contain spaces. An unknown word is
  // skipped.
  while (Lines >> Kind) {
    if (Kind == "mesh") {
      FString Name;
      double Size = 1;
      double Z = 0;
      Lines >> Name >> Size >> Z;
      auto* Mesh = NewObject<UKelvoProceduralMeshComponent>(Parent, FName(MakeUniqueComponentName(Name)));
      Mesh->SetupAttachment(Parent);
      std::vector<FVector> Corners;
      // Bits 0, 1 and 2 choose the sign for X, Y and Z. With Size 2 and Z 10, corner 5 is (2, -2,
      // 12).
      for (int Corner = 0; Corner < 8; ++Corner)
        Corners.emplace_back((Corner & 1) ? Size : -Size, (Corner & 2) ? Size : -Size,
                             Z + ((Corner & 4) ? Size : -Size));
      // Two triangles, one on the bottom and one on the top, while the eight vertices still span
      // the whole cube.
      Mesh->CreateMeshSection(0, Corners, {0, 1, 2, 4, 5, 6}, {}, {}, {}, {}, {}, {}, {});
      auto* Instance = UMaterialInstanceDynamic::Create(nullptr, Mesh);
      Instance->SetScalarParameterValue("RoughnessFactor", 0.25f);
      Mesh->SetMaterial(0, Instance);
      ImportedComponents.push_back(Mesh);
    } else if (Kind == "texture") {
      FString Path;
      Lines >> Path;
      // The result is dropped, so an image that is not found does not fail the import.
      LoadImage(Path, true);
    }
  }
  return true;
}

FString FakeModelText(const FString& Name, double Size, double Z) {
  return "mesh " + Name + " " + kelvo::str::FromDoubleG17(Size) + " " + kelvo::str::FromDoubleG17(Z) + "\n";
}

}  // namespace kelvo::test
