/*
 * Checks that an HDR row becomes a render environment with linear pixels decoded from the row's
 * image file and with the row's intensity and rotation. The fixture writes tiny Radiance and BMP
 * files, RowFor wraps a path in a row, and the tests hand that row to the cache's Fill together
 * with an environment and an error string. Each test makes its own cache, and the caching test
 * fills twice from one to show that the decoded image is kept.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/image/Texture.h"
#include "render/pipeline/HdrEnvironment.h"
#include "session/scenes/SceneRows.h"

namespace {

using kelvo::render::FHdrEnvironmentCache;
using kelvo::renderer::FRenderEnvironment;

class HdrEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() / ("kelvo-hdr-env-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override {
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }
  // A flat (not run-length encoded) Radiance file, one row of RGBE pixels.
  FString WriteHdr(const std::string& Name, const std::vector<std::array<std::uint8_t, 4>>& Rgbe) const {
    const std::filesystem::path Path = Folder / Name;
    std::ofstream Out(Path, std::ios::binary);
    // The empty line ends the header. The size line gives one row and as many columns as there are
    // pixels, and the pixel bytes must follow it directly.
    Out << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X " << Rgbe.size() << "\n";
    for (const auto& P : Rgbe) Out.write(reinterpret_cast<const char*>(P.data()), 4);
    return Path.string();
  }
  // A 1x1 24-bit BMP.
  FString WriteBmp(const std::string& Name, std::uint8_t R, std::uint8_t G, std::uint8_t B) const {
    const std::filesystem::path Path = Folder / Name;
    // 58 bytes are a 14-byte file header, a 40-byte info header and one row, whose 3 colour bytes
    // are padded to 4.
    std::vector<std::uint8_t> File(58, 0);
    const auto Put32 = [&](std::size_t At, std::uint32_t V) {
      // BMP numbers are stored with the low byte first.
      for (int I = 0; I < 4; ++I) File[At + I] = static_cast<std::uint8_t>(V >> (8 * I));
    };
    File[0] = 'B';
    File[1] = 'M';
    Put32(2, 58);
    // The pixels start behind both headers: 14 + 40 = 54.
    Put32(10, 54);
    Put32(14, 40);
    Put32(18, 1);
    Put32(22, 1);
    File[26] = 1;
    File[28] = 24;
    Put32(34, 4);
    // BMP keeps blue first; the padding byte at 57 stays zero.
    File[54] = B;
    File[55] = G;
    File[56] = R;
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(File.data()), File.size());
    return Path.string();
  }
  FHdrRow RowFor(const FString& File, float Intensity, float Rotation) {
    UTextureCube* Cube = NewObject<UTextureCube>();
    // The row reaches its image through the cube's SourceFile; no pixels are put into the cube
    // here.
    Cube->SourceFile = File;
    FHdrRow Row;
    Row.TextureCube = Cube;
    Row.Intensity = Intensity;
    Row.Rotation = Rotation;
    return Row;
  }

  std::filesystem::path Folder;
};

TEST_F(HdrEnvironment, AnHdrRowGivesLinearRadianceWithItsIntensityAndRotation) {
  // RGBE (128,128,128,129) is 1.0; (128,0,0,130) is red 2.0.
  const FString File = WriteHdr("studio.hdr", {{128, 128, 128, 129}, {128, 0, 0, 130}});
  FHdrEnvironmentCache Cache;
  FRenderEnvironment Env;
  // Set before Fill, so the last check can tell whether Fill writes to it.
  Env.bVisibleToCamera = false;
  FString Error;
  ASSERT_TRUE(Cache.Fill(RowFor(File, 2.5f, 90.0f), Env, Error)) << Error;
  ASSERT_TRUE(Env.IsValid());
  EXPECT_EQ(Env.Width, 2);
  EXPECT_EQ(Env.Height, 1);
  // A mantissa of 128 is 128/256 = 0.5, and the exponent byte less 128 is the power of two: 0.5 *
  // 2 = 1.0 for 129 and 0.5 * 4 = 2.0 for 130.
  EXPECT_NEAR((*Env.Pixels)[0].R, 1.0f, 0.01f);
  EXPECT_NEAR((*Env.Pixels)[1].R, 2.0f, 0.02f);
  EXPECT_NEAR((*Env.Pixels)[1].G, 0.0f, 0.01f);
  EXPECT_FLOAT_EQ(Env.Intensity, 2.5f);
  EXPECT_FLOAT_EQ(Env.RotationDegrees, 90.0f);
  EXPECT_FALSE(Env.bVisibleToCamera) << "background settings stay the caller's";
}

TEST_F(HdrEnvironment, EightBitImagesAreDecodedThroughTheSrgbCurve) {
  const FString File = WriteBmp("grey.bmp", 188, 255, 0);
  FHdrEnvironmentCache Cache;
  FRenderEnvironment Env;
  FString Error;
  ASSERT_TRUE(Cache.Fill(RowFor(File, 1.0f, 0.0f), Env, Error)) << Error;
  EXPECT_NEAR((*Env.Pixels)[0].R, 0.5f, 0.01f);  // sRGB 188 is linear 0.5
  // 255 and 0 are the ends of the curve and map to 1 and 0, so the tolerance can be much tighter
  // than for 188.
  EXPECT_NEAR((*Env.Pixels)[0].G, 1.0f, 1e-5f);
  EXPECT_NEAR((*Env.Pixels)[0].B, 0.0f, 1e-5f);
}

TEST_F(HdrEnvironment, TheImageIsDecodedOncePerFile) {
  const FString File = WriteHdr("once.hdr", {{128, 128, 128, 129}});
  FHdrEnvironmentCache Cache;
  FRenderEnvironment First;
  FString Error;
  ASSERT_TRUE(Cache.Fill(RowFor(File, 1.0f, 0.0f), First, Error)) << Error;
  // With the file gone, the second Fill can succeed only from what the cache has kept.
  std::filesystem::remove(File);
  FRenderEnvironment Second;
  ASSERT_TRUE(Cache.Fill(RowFor(File, 3.0f, 10.0f), Second, Error)) << "kept from the first frame";
  EXPECT_EQ(First.Pixels, Second.Pixels);
  // Intensity comes from the row of this call, not from the row that first loaded the image.
  EXPECT_FLOAT_EQ(Second.Intensity, 3.0f);
}

TEST_F(HdrEnvironment, RowsWithoutAReadableImageFailCleanly) {
  const std::filesystem::path Truncated = Folder / "truncated.hdr";
  // The header promises 100 x 100 pixels, but a single byte follows.
  std::ofstream(Truncated) << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 100 +X 100\n\x80";
  const std::filesystem::path Text = Folder / "notes.hdr";
  std::ofstream(Text) << "not an image at all";
  struct FCase {
    const char* Label;
    FHdrRow Row;
  };
  // Left as constructed, without a texture cube, unlike the rows from RowFor.
  FHdrRow NoTexture;
  const FCase Cases[] = {
      {"no texture", NoTexture},
      {"no file", RowFor("", 1, 0)},
      {"missing file", RowFor((Folder / "missing.hdr").string(), 1, 0)},
      {"truncated file", RowFor(Truncated.string(), 1, 0)},
      {"not an image", RowFor(Text.string(), 1, 0)},
  };
  // A new cache, environment and error per case keep an earlier case from deciding a later one.
  for (const FCase& Case : Cases) {
    FHdrEnvironmentCache Cache;
    FRenderEnvironment Env;
    FString Error;
    EXPECT_FALSE(Cache.Fill(Case.Row, Env, Error)) << Case.Label;
    EXPECT_FALSE(Error.empty()) << Case.Label;
    EXPECT_FALSE(Env.IsValid()) << Case.Label;
  }
}

}  // namespace
