#pragma once
// Small image files and a fake model importer for the import tests.

#include <functional>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "model/importer/Importer.h"

namespace kelvo::test {

struct FBgra {
  uint8 B = 0, G = 0, R = 0, A = 255;
};

// An uncompressed 32-bit BMP (top-down rows) of the pixels Pixel(x, y) gives.
std::vector<uint8> MakeBmp(int32 Width, int32 Height, const std::function<FBgra(int32, int32)>& Pixel);
// One colour everywhere.
std::vector<uint8> MakeSolidBmp(int32 Width, int32 Height, FBgra Colour);
bool WriteBytes(const FString& Path, const std::vector<uint8>& Bytes);

// Reads "*.kfake" files: one line per mesh ("mesh <name> <size> <z>") made of
// a cube of that half size centred at (0, 0, z) with a fresh material instance, and
// "texture <relative path>" lines that load images through LoadImage.
class UTestFakeImporter : public UImporter {
  KELVO_CLASS(UTestFakeImporter, UImporter)

 public:
  TSet<FString> GetSupportedExtensions() const override;
  bool Import() override;
};

// The model file text of one mesh named Name with half size Size, centred at height Z.
FString FakeModelText(const FString& Name, double Size, double Z = 0);

}  // namespace kelvo::test
