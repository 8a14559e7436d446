#include "engine/renderer/TextureSampler.h"

#include <gtest/gtest.h>

namespace kelvo::renderer {
namespace {

UTexture2D* Gradient(int32 W, int32 H, bool bSRGB) {
  UTexture2D* T = UTexture2D::CreateTransient(W, H);
  T->SRGB = bSRGB;
  for (int32 Y = 0; Y < H; ++Y)
    for (int32 X = 0; X < W; ++X) {
      uint8* P = &T->PlatformData.Mips[0].BulkData[(size_t(Y) * W + X) * 4];
      P[0] = 0;                                    // blue
      P[1] = uint8(Y * 255 / std::max(H - 1, 1));  // green down
      P[2] = uint8(X * 255 / std::max(W - 1, 1));  // red across
      P[3] = 255;
    }
  return T;
}

TEST(TextureSampler, SRGBTexturesDecodeToLinear) {
  UTexture2D* T = UTexture2D::CreateTransient(1, 1);
  uint8* P = T->PlatformData.Mips[0].BulkData.data();
  P[0] = P[1] = P[2] = 128;
  P[3] = 128;
  T->SRGB = true;
  const FLinearColor S = FTextureSampler(*T).SampleLevel({0.5f, 0.5f}, 0);
  EXPECT_NEAR(S.R, 0.2158f, 1e-3f);
  EXPECT_NEAR(S.A, 128.0f / 255.0f, 1e-4f) << "alpha is never sRGB";
  T->SRGB = false;
  EXPECT_NEAR(FTextureSampler(*T).SampleLevel({0.5f, 0.5f}, 0).R, 128.0f / 255.0f, 1e-4f);
}

TEST(TextureSampler, CompletesTheMipChainAndPicksLevelsFromTheFootprint) {
  UTexture2D* T = Gradient(64, 16, false);
  const FTextureSampler S(*T);
  EXPECT_EQ(S.GetNumLevels(), 7);  // 64 x 16 down to 1 x 1
  // The 1 x 1 level is the average: red and green both about one half.
  const FLinearColor Top = S.SampleLevel({0.3f, 0.7f}, 6);
  EXPECT_NEAR(Top.R, 0.5f, 0.02f);
  EXPECT_NEAR(Top.G, 0.5f, 0.02f);
  // A footprint of one texel reads level 0; one of the whole texture reads the top.
  EXPECT_NEAR(S.Sample({0.25f, 0.5f}, {1.0f / 64, 0}, {0, 1.0f / 64}).R, S.SampleLevel({0.25f, 0.5f}, 0).R, 1e-5f);
  EXPECT_NEAR(S.Sample({0.25f, 0.5f}, {1.0f, 0}, {0, 1.0f}).R, Top.R, 1e-5f);
}

TEST(TextureSampler, AddressModes) {
  UTexture2D* T = Gradient(4, 1, false);
  struct Case {
    TextureAddress Mode;
    float U;
    float Expected;  // red
  } Cases[] = {
      {TextureAddress::TA_Wrap, 1.125f, 0.0f},   // texel 0 again
      {TextureAddress::TA_Clamp, 1.125f, 1.0f},  // the last texel
      {TextureAddress::TA_Clamp, -3.0f, 0.0f},
      {TextureAddress::TA_Mirror, 1.125f, 1.0f},  // mirrored back onto texel 3
      {TextureAddress::TA_Mirror, 1.875f, 0.0f},
  };
  for (const Case& C : Cases) {
    T->AddressX = C.Mode;
    EXPECT_NEAR(FTextureSampler(*T).SampleLevel({C.U, 0.5f}, 0).R, C.Expected, 1e-4f) << int(C.Mode) << " " << C.U;
  }
}

TEST(TextureSampler, TransformOffsetsScalesAndRotates) {
  UTexture2D* T = Gradient(64, 64, false);
  T->AddressX = T->AddressY = TextureAddress::TA_Clamp;
  const FTextureSampler S(*T);
  FTextureTransform X;
  X.Offset = {0.5f, 0.0f};
  X.Scale = {0.5f, 1.0f};
  // uv (0.5, 0.25) -> (0.75, 0.25)
  const FLinearColor A = SampleBinding(&S, X, {0.5f, 0.25f}, {}, {});
  EXPECT_NEAR(A.R, S.SampleLevel({0.75f, 0.25f}, 0).R, 1e-4f);
  X = FTextureTransform();
  X.Rotation = 1.5707963f;  // a quarter turn takes (0.5, 0) to (0, -0.5)
  const FLinearColor B = SampleBinding(&S, X, {0.5f, 0.0f}, {}, {});
  EXPECT_NEAR(B.R, S.SampleLevel({0.0f, 0.0f}, 0).R, 0.02f);
  EXPECT_EQ(SampleBinding(nullptr, X, {0, 0}, {}, {}), FLinearColor(1, 1, 1, 1));
}

TEST(TextureSampler, UnreadableTexturesSampleWhite) {
  UTexture2D* T = UTexture2D::CreateTransient(4, 4);
  T->PlatformData.Mips[0].BulkData.resize(3);  // truncated
  const FTextureSampler S(*T);
  EXPECT_FALSE(S.IsValid());
  EXPECT_EQ(S.Sample({0.5f, 0.5f}, {}, {}), FLinearColor(1, 1, 1, 1));
}

TEST(TextureSamplerCache, ReusesUntilTheTextureChanges) {
  UTexture2D* T = Gradient(8, 8, true);
  const FTextureSamplerCache Cache;
  const auto A = Cache.Get(*T);
  EXPECT_EQ(Cache.Get(*T), A);
  T->UpdateResource();
  const auto B = Cache.Get(*T);
  EXPECT_NE(B, A);
  T->PlatformData.Mips[0].BulkData.assign(8 * 8 * 4, 255);  // new pixels, same version
  T->PlatformData.Mips[0].BulkData.shrink_to_fit();
  // Either the buffer moved (a new sampler) or it did not (same bytes seen in place): both read white now.
  EXPECT_NEAR(Cache.Get(*T)->SampleLevel({0.5f, 0.5f}, 0).G, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace kelvo::renderer
