/*
 * Checks how the capture component turns render targets, raw pixels and image files into textures,
 * and a render target into a saved file. Each test gets its own world and capture, and most start
 * by making a small target or byte array whose expected result can be worked out by hand. The
 * protected functions are reached through a derived class that republishes them. Refused input is
 * tested beside good input, mostly to show that null comes back and that a texture passed in for
 * refilling stays as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/FileHelper.h"
#include "engine/core/Float16.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/CameraComponent.h"
#include "engine/framework/World.h"
#include "engine/image/ImageDecoder.h"
#include "engine/image/ImageEncoder.h"
#include "engine/image/Texture2DDynamic.h"
#include "engine/image/TextureRenderTarget2D.h"
#include "render/components/KelvoCaptureComponent2D.h"

namespace {

// The content reaches the protected functions from derived graphs; so do the tests.
class UTestCapture : public UKelvoCaptureComponent2D {
  KELVO_CLASS(UTestCapture, UKelvoCaptureComponent2D)
 public:
  using UKelvoCaptureComponent2D::ConstructNewTexture;
  using UKelvoCaptureComponent2D::ConvertAndSaveRenderTarget;
  using UKelvoCaptureComponent2D::CopyCameraSettingsToSceneCapture;
  using UKelvoCaptureComponent2D::CreateTexture;
  using UKelvoCaptureComponent2D::CreateTextureDynamicFromFileData;
  using UKelvoCaptureComponent2D::CreateTextureFromFileData;
  using UKelvoCaptureComponent2D::GenerateMipMaps;
  using UKelvoCaptureComponent2D::GetLatestCaptureTexture;
  using UKelvoCaptureComponent2D::GetLatestCaptureTextureDynamic;
  using UKelvoCaptureComponent2D::MakeCustomRenderTarget;
};
KELVO_IMPLEMENT_CLASS(UTestCapture, "TestCapture", "/Script/KelvoRenderTests")

std::vector<uint8> Png(int32 Width, int32 Height, uint8 Seed = 0) {
  std::vector<uint8> Rgba;
  for (int32 I = 0; I < Width * Height; ++I)
    Rgba.insert(Rgba.end(), {static_cast<uint8>(I + Seed), static_cast<uint8>(2 * I), 77, static_cast<uint8>(200 - I)});
  return *FImageEncoder::EncodePNG({Width, Height, EPngPixelLayout::RGBA8, Rgba});
}

// Builds a world with one actor that carries the capture. No render target is set here, so a test
// that reads pixels back must call MakeCustomRenderTarget first.
class CaptureComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World = NewObject<UWorld>(nullptr, FName("CaptureTestWorld"));
    AActor* Holder = World->SpawnActor<AActor>();
    Capture = Holder->AddComponent<UTestCapture>("Capture");
    ASSERT_NE(Capture, nullptr);
    // With this off, the target changes when a test writes to it or captures on purpose, not
    // because a frame went by.
    Capture->bCaptureEveryFrame = false;
  }
  void TearDown() override { World->EndPlay(EEndPlayReason::Quit); }
  // Puts pixels straight into the capture's target, as a capture would.
  void FillTarget(const std::vector<FColor>& Pixels) {
    // Needs a target already in place, since TextureTarget is dereferenced. A failed ASSERT in a
    // helper leaves the helper but not the test that called it.
    ASSERT_TRUE(Capture->TextureTarget->GameThread_GetRenderTargetResource()->WritePixels(Pixels));
  }
  static FColor Pixel0(const UTexture2D* Texture) {
    // The mip holds BGRA bytes, so indices 2, 1, 0, 3 give R, G, B, A. It fits 8-bit formats; a
    // half-float mip would be misread.
    const std::vector<uint8>& Bytes = Texture->PlatformData.Mips.at(0).BulkData;
    return FColor(Bytes.at(2), Bytes.at(1), Bytes.at(0), Bytes.at(3));
  }

  UWorld* World = nullptr;
  UTestCapture* Capture = nullptr;
  FTempDir Dir;
};

TEST_F(CaptureComponentTest, ReadBackTexturesInvertAlphaAndTheSavedFileKeepsIt) {
  // SetUp made no target, so both read-backs give null and saving writes no file.
  EXPECT_EQ(Capture->GetLatestCaptureTexture(), nullptr) << "no render target";
  EXPECT_EQ(Capture->GetLatestCaptureTextureDynamic(), nullptr);
  Capture->ConvertAndSaveRenderTarget(Dir / "none.png", 1);
  EXPECT_FALSE(std::filesystem::exists(Dir / "none.png"));

  Capture->MakeCustomRenderTarget(2, 1, nullptr);
  // The alphas sit at the two extremes, so inverting swaps them: 0 becomes 255 and 255 becomes 0.
  FillTarget({FColor(10, 20, 30, 0), FColor(40, 50, 60, 255)});
  struct FCase {
    bool bInvert;
    uint8 First, Second;
  };
  for (const FCase& Case : {FCase{true, 255, 0}, FCase{false, 0, 255}}) {
    Capture->bInvertAlphas = Case.bInvert;
    const UTexture2D* Texture = Capture->GetLatestCaptureTexture();
    ASSERT_NE(Texture, nullptr);
    const std::vector<uint8>& Mip = Texture->PlatformData.Mips[0].BulkData;
    // Two pixels of four bytes. Byte 3 is the first pixel's alpha and byte 7 the second's.
    ASSERT_EQ(Mip.size(), 8u);
    EXPECT_EQ(Pixel0(Texture), FColor(10, 20, 30, Case.First));
    EXPECT_EQ(Mip[7], Case.Second);
    const UTexture2DDynamic* Dynamic = Capture->GetLatestCaptureTextureDynamic();
    ASSERT_NE(Dynamic, nullptr);
    EXPECT_EQ(Dynamic->GetRow(0)[3], Case.First);
  }

  // Inversion is on while saving, to show that it touches the textures read back but not the file.
  Capture->bInvertAlphas = true;
  for (const int32 DownRes : {1, 4})
    Capture->ConvertAndSaveRenderTarget(Dir / kelvo::str::Printf("%d.png", DownRes), DownRes);
  std::vector<uint8> One, Four;
  ASSERT_TRUE(FFileHelper::LoadFileToArray(One, Dir / "1.png"));
  ASSERT_TRUE(FFileHelper::LoadFileToArray(Four, Dir / "4.png"));
  EXPECT_EQ(One, Four) << "the down-res factor takes no part";
  const auto Saved = FImageDecoder::Decode(One);
  ASSERT_TRUE(Saved);
  EXPECT_EQ(Saved->Width, 2);
  // Decoded bytes are in BGRA order, so the pixel (10, 20, 30, 0) is listed as 30, 20, 10, 0.
  EXPECT_EQ(Saved->BGRA, (std::vector<uint8>{30, 20, 10, 0, 60, 50, 40, 255})) << "alpha unchanged in the file";
}

TEST_F(CaptureComponentTest, EveryReadBackIsANewTextureNamedFromMatCapture) {
  Capture->MakeCustomRenderTarget(4, 4, nullptr);
  const UTexture2D* First = Capture->GetLatestCaptureTexture();
  const UTexture2D* Second = Capture->GetLatestCaptureTexture();
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Second, nullptr);
  // The target did not change between the two calls, yet the second must not hand back or
  // overwrite the first texture, which a caller may still be showing.
  EXPECT_NE(First, Second);
  EXPECT_TRUE(kelvo::str::StartsWithIgnoreCase(First->GetName(), "Texture_MatCapture")) << First->GetName();
  EXPECT_TRUE(kelvo::str::StartsWithIgnoreCase(Second->GetName(), "Texture_MatCapture")) << Second->GetName();
  EXPECT_NE(First->GetName(), Second->GetName());
  EXPECT_TRUE(First->SRGB);
  EXPECT_EQ(First->Filter, ETextureFilter::TF_Trilinear);
  EXPECT_EQ(First->LODGroup, ETextureGroup::TEXTUREGROUP_Cinematic);
  EXPECT_EQ(First->MipLoadOptions, ETextureMipLoadOptions::AllMips);
  EXPECT_EQ(First->GetNumMips(), 3) << "4x4, 2x2, 1x1";
}

TEST_F(CaptureComponentTest, CreateTextureTakesOnlyPixelDataOfTheRightLength) {
  struct FCase {
    const char* Label;
    std::size_t Bytes;
    int32 X, Y;
    EPixelFormat Format;
  };
  // The byte count must be X * Y * bytes per pixel. For 4x4 BGRA8 that is 64, so 63 and 68 are
  // both refused; half floats take 8 bytes per pixel, so the same 4x4 needs 128 and 64 is too few.
  const FCase Refused[] = {
      {"short", 4 * 4 * 4 - 1, 4, 4, EPixelFormat::PF_B8G8R8A8},
      {"long", 4 * 4 * 4 + 4, 4, 4, EPixelFormat::PF_B8G8R8A8},
      {"empty", 0, 4, 4, EPixelFormat::PF_B8G8R8A8},
      {"bytes of another format", 4 * 4 * 4, 4, 4, EPixelFormat::PF_FloatRGBA},
      {"zero width", 0, 0, 4, EPixelFormat::PF_B8G8R8A8},
      {"negative height", 16, 4, -1, EPixelFormat::PF_B8G8R8A8},
      {"too large", 16, 16385, 1, EPixelFormat::PF_B8G8R8A8},
      {"no size per pixel", 64, 4, 4, EPixelFormat::PF_Unknown},
  };
  // Stands in for a texture the caller already owns. Each refused case runs once without it and
  // once with it, and its width must still be 2 afterwards.
  UTexture2D* Kept = Capture->ConstructNewTexture(2, 2);
  ASSERT_NE(Kept, nullptr);
  const FName KeptName = Kept->GetFName();
  for (const FCase& Case : Refused) {
    EXPECT_EQ(Capture->CreateTexture(std::vector<uint8>(Case.Bytes, 9), Case.X, Case.Y, Case.Format, FName("T"), true,
                                     nullptr),
              nullptr)
        << Case.Label;
    EXPECT_EQ(
        Capture->CreateTexture(std::vector<uint8>(Case.Bytes, 9), Case.X, Case.Y, Case.Format, FName("T"), true, Kept),
        nullptr)
        << Case.Label;
    EXPECT_EQ(Kept->GetSizeX(), 2) << Case.Label << ": a refused fill leaves the texture as it was";
  }

  // A given texture is refilled, keeps its name and loses its old pixels.
  UTexture2D* Filled = Capture->CreateTexture(std::vector<uint8>(8 * 2 * 4, 7), 8, 2, EPixelFormat::PF_B8G8R8A8,
                                              FName("T"), false, Kept);
  EXPECT_EQ(Filled, Kept);
  EXPECT_EQ(Kept->GetFName(), KeptName);
  EXPECT_EQ(Kept->GetSizeX(), 8);
  // The colour-space flag is taken from the refilling call, not kept from before.
  EXPECT_FALSE(Kept->SRGB);
  EXPECT_EQ(Kept->GetNumMips(), 2) << "8x2 and 4x1";
  // Every source byte is 7, so every average is 7 as well. The level is 4x1 at four bytes per
  // pixel, which makes 16 bytes.
  EXPECT_EQ(Kept->PlatformData.Mips[1].BulkData, std::vector<uint8>(4 * 4, 7));
  EXPECT_EQ(Capture->ConstructNewTexture(0, 3), nullptr);
}

TEST_F(CaptureComponentTest, MipChainsFollowTheFormatAndAreBuiltOnce) {
  struct FCase {
    const char* Label;
    int32 X, Y;
    EPixelFormat Format;
    std::vector<std::pair<int32, int32>> Levels;  // below mip 0
  };
  // Both sides halve, rounding down, until either of them is 1. So 256x64 ends at 4x1 and not at
  // 1x1, 5x3 gives 2x1 and stops, and a single row or column has no level below mip 0.
  const FCase Cases[] = {
      {"a column", 1, 8, EPixelFormat::PF_B8G8R8A8, {}},
      {"a row", 8, 1, EPixelFormat::PF_B8G8R8A8, {}},
      {"wide", 256, 64, EPixelFormat::PF_B8G8R8A8, {{128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}}},
      {"odd sides drop their last row and column", 5, 3, EPixelFormat::PF_B8G8R8A8, {{2, 1}}},
      {"half floats", 4, 4, EPixelFormat::PF_FloatRGBA, {{2, 2}, {1, 1}}},
  };
  for (const FCase& Case : Cases) {
    // Four bytes per pixel for BGRA8 and eight for half floats, so the 4x4 half-float case takes
    // 128 bytes. The cast comes first so that the product is worked out in size_t.
    const auto Bytes = static_cast<std::size_t>(Case.X) * Case.Y * GetPixelFormatBlockBytes(Case.Format);
    UTexture2D* Texture =
        Capture->CreateTexture(std::vector<uint8>(Bytes, 0), Case.X, Case.Y, Case.Format, FName("Mips"), true, nullptr);
    ASSERT_NE(Texture, nullptr) << Case.Label;
    Capture->GenerateMipMaps(Texture);  // again: the same chain, not a second one after it
    // CreateTexture has already built the chain, so the extra call must leave the count at the
    // listed levels plus mip 0.
    ASSERT_EQ(Texture->GetNumMips(), static_cast<int32>(Case.Levels.size()) + 1) << Case.Label;
    for (std::size_t L = 0; L < Case.Levels.size(); ++L) {
      const FTexture2DMipMap& Mip = Texture->PlatformData.Mips[L + 1];
      EXPECT_EQ(std::make_pair(Mip.SizeX, Mip.SizeY), Case.Levels[L]) << Case.Label << " level " << L + 1;
      EXPECT_EQ(Mip.BulkData.size(),
                static_cast<std::size_t>(Mip.SizeX) * Mip.SizeY * GetPixelFormatBlockBytes(Case.Format))
          << Case.Label;
    }
  }
  // Null must be accepted; getting past this call is the whole check.
  Capture->GenerateMipMaps(nullptr);
}

TEST_F(CaptureComponentTest, MipLevelsAverageEachChannelAtItsOwnWidth) {
  // 8-bit: a truncating mean of four.
  const std::vector<uint8> Bytes{1, 10, 255, 0, 2, 10, 255, 0, 2, 11, 255, 4, 2, 11, 254, 4};
  // Going by channel, the sums are 7, 42, 1019 and 8, and a quarter of each, cut down, is 1, 10,
  // 254 and 2. Rounding to nearest would give 2, 11, 255 and 2, and a sum kept in 8 bits would
  // overflow on the third.
  const UTexture2D* Byte =
      Capture->CreateTexture(Bytes, 2, 2, EPixelFormat::PF_B8G8R8A8, FName("Bytes"), true, nullptr);
  ASSERT_NE(Byte, nullptr);
  EXPECT_EQ(Byte->PlatformData.Mips.at(1).BulkData, (std::vector<uint8>{1, 10, 254, 2}));

  // Half floats: four 16-bit channels per pixel, averaged as numbers.
  const float Values[4][4] = {
      {1.0f, 0.0f, 0.25f, 1.0f}, {0.0f, 0.0f, 0.25f, 1.0f}, {0.5f, 2.0f, 0.25f, 1.0f}, {0.5f, 2.0f, 0.25f, 0.0f}};
  std::vector<uint8> Halves;
  for (const auto& Pixel : Values)
    for (const float Channel : Pixel) {
      const uint16_t Bits = FFloat16::FromFloat(Channel);
      // Low byte first, the order in which a little-endian machine keeps a 16-bit value, so the
      // memcpy further down reads the same bits back.
      Halves.insert(Halves.end(), {static_cast<uint8>(Bits & 0xFF), static_cast<uint8>(Bits >> 8)});
    }
  const UTexture2D* Half =
      Capture->CreateTexture(Halves, 2, 2, EPixelFormat::PF_FloatRGBA, FName("Halves"), false, nullptr);
  ASSERT_NE(Half, nullptr);
  const std::vector<uint8>& Level = Half->PlatformData.Mips.at(1).BulkData;
  // One pixel remains, with four channels of two bytes.
  ASSERT_EQ(Level.size(), 8u);
  // The first channel is (1 + 0 + 0.5 + 0.5) / 4 = 0.5 and the last (1 + 1 + 1 + 0) / 4 = 0.75.
  // Averaging the raw bytes, as for 8-bit pixels, would not give these numbers.
  const float Expected[4] = {0.5f, 1.0f, 0.25f, 0.75f};
  for (int C = 0; C < 4; ++C) {
    uint16_t Bits = 0;
    // Copied rather than read through a cast pointer, which would break the aliasing rules.
    std::memcpy(&Bits, Level.data() + 2 * C, 2);
    EXPECT_FLOAT_EQ(FFloat16::ToFloat(Bits), Expected[C]) << "channel " << C;
  }
}

TEST_F(CaptureComponentTest, ImageFileBytesBecomeTexturesOrNothing) {
  std::vector<uint8> Good = Png(3, 2);
  UTexture2D* Texture = Capture->CreateTextureFromFileData(Good, "Swatch", true, nullptr);
  ASSERT_NE(Texture, nullptr);
  EXPECT_TRUE(kelvo::str::StartsWithIgnoreCase(Texture->GetName(), "Texture_Swatch")) << Texture->GetName();
  EXPECT_EQ(Texture->GetSizeX(), 3);
  // Pixel 0 of Png with seed 0. The alpha of 200 also shows that this path does not invert.
  EXPECT_EQ(Pixel0(Texture), FColor(0, 0, 77, 200));

  UTexture2DDynamic* Dynamic = Capture->CreateTextureDynamicFromFileData(Good, "Ignored", false, nullptr);
  ASSERT_NE(Dynamic, nullptr);
  EXPECT_TRUE(Dynamic->SRGB) << "always sRGB";
  EXPECT_GT(Dynamic->GetRowStride(), 3u * 4) << "rows padded as a GPU would";
  EXPECT_FALSE(Dynamic->IsLocked());
  // GetRow leaves the padding out: the row is 12 bytes although the stride is larger. Row 1 starts
  // at pixel 3, whose (3, 6, 77, 197) is stored as 77, 6, 3, 197.
  const std::vector<uint8> SecondRow(Dynamic->GetRow(1).begin(), Dynamic->GetRow(1).end());
  EXPECT_EQ(SecondRow, (std::vector<uint8>{77, 6, 3, 197, 77, 8, 4, 196, 77, 10, 5, 195}));

  std::vector<uint8> Truncated(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Good.size() / 2));
  std::vector<uint8> Garbage{1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8> Empty;
  // Cut off halfway, not an image at all, and no bytes. The good texture is offered for refilling
  // each time, so the width check after the loop can show that a failure left it alone.
  for (std::vector<uint8>* Bad : {&Truncated, &Garbage, &Empty}) {
    EXPECT_EQ(Capture->CreateTextureFromFileData(*Bad, "Bad", true, Texture), nullptr);
    EXPECT_EQ(Capture->CreateTextureDynamicFromFileData(*Bad, "Bad", true, nullptr), nullptr);
  }
  EXPECT_EQ(Texture->GetSizeX(), 3) << "a failed decode leaves the given texture alone";
}

TEST_F(CaptureComponentTest, EachCustomRenderTargetIsNewAndCleared) {
  Capture->MakeCustomRenderTarget(6, 4, nullptr);
  UTextureRenderTarget2D* First = Capture->TextureTarget;
  ASSERT_NE(First, nullptr);
  // The current target is passed in with an unchanged size, the case where reuse would be most
  // tempting, and a new one is still expected.
  Capture->MakeCustomRenderTarget(6, 4, First);
  UTextureRenderTarget2D* Second = Capture->TextureTarget;
  EXPECT_NE(First, Second);
  EXPECT_EQ(Second->GetOuter(), Capture);
  EXPECT_TRUE(kelvo::str::StartsWithIgnoreCase(Second->GetName(), "KelvoCaptureTextureTarget")) << Second->GetName();
  EXPECT_EQ(Second->RenderTargetFormat, RTF_RGBA8_SRGB);
  EXPECT_FALSE(Second->bAutoGenerateMips);
  std::vector<FColor> Pixels;
  ASSERT_TRUE(Second->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
  // 6 * 4 = 24 pixels, all zero, alpha included.
  EXPECT_EQ(Pixels, std::vector<FColor>(24, FColor(0, 0, 0, 0)));

  // The capture renders the world into it.
  EXPECT_TRUE(Capture->CaptureScene());
  const UTexture2D* Captured = Capture->GetLatestCaptureTexture();
  ASSERT_NE(Captured, nullptr);
  EXPECT_EQ(Captured->GetSizeX(), 6);
  EXPECT_EQ(Pixel0(Captured).A, 255) << "an opaque capture comes out opaque";

  // A zero width must not leave the earlier 6x4 target readable.
  Capture->MakeCustomRenderTarget(0, 4, nullptr);
  EXPECT_EQ(Capture->GetLatestCaptureTexture(), nullptr) << "a target without pixels";
}

TEST_F(CaptureComponentTest, CameraSettingsArriveButThePostProcessMaterialsStay) {
  auto* Material = NewObject<UObject>(GetTransientPackage());
  // The capture's own blendable, which has to survive the copy from the camera.
  Capture->PostProcessSettings.WeightedBlendables.Array.push_back({0.5f, Material});
  // Without a camera nothing is copied, so the field of view is still 90.
  Capture->CopyCameraSettingsToSceneCapture(nullptr);
  EXPECT_EQ(Capture->FOVAngle, 90.0f);

  auto* Camera = NewObject<UCameraComponent>(GetTransientPackage());
  Camera->FieldOfView = 40.0f;
  Camera->PostProcessSettings.bOverride_AutoExposureBias = true;
  Camera->PostProcessSettings.AutoExposureBias = 1.5f;
  // Both lists have one entry, so the size check alone could not tell them apart. The Object check
  // does, because the camera's entry is null.
  Camera->PostProcessSettings.WeightedBlendables.Array.push_back({1.0f, nullptr});
  Capture->CopyCameraSettingsToSceneCapture(Camera);
  EXPECT_EQ(Capture->FOVAngle, 40.0f);
  EXPECT_TRUE(Capture->PostProcessSettings.bOverride_AutoExposureBias);
  EXPECT_EQ(Capture->PostProcessSettings.AutoExposureBias, 1.5f);
  ASSERT_EQ(Capture->PostProcessSettings.WeightedBlendables.Array.size(), 1u);
  EXPECT_EQ(Capture->PostProcessSettings.WeightedBlendables.Array[0].Object, Material);
}

}  // namespace
