/*
 * Reads assets through the /Game/ mount and checks what a caller gets back from materials,
 * material instances and textures, including the null returned for refused input. The MaterialTest
 * cases share the mount set up for the suite, so their paths need it to be registered first. The
 * TextureTest case builds its textures in memory and needs no mount.
 */
#include <gtest/gtest.h>

#include "engine/framework/AssetLoading.h"
#include "engine/framework/PackageName.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"

namespace {

class MaterialTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the LoadObject calls below can resolve /Game/
  // paths against the test data directory.
  static void SetUpTestSuite() { FPackageName::RegisterMountPoint("/Game/", KELVO_TEST_DATA_DIR "/Game/"); }
};

TEST_F(MaterialTest, TextureSourceStaysInsideTheMount) {
  const UTextureCube* Env = LoadObject<UTextureCube>("/Game/Env");
  ASSERT_NE(Env, nullptr);
  EXPECT_TRUE(Env->SourceFile.ends_with("/Game/Env.hdr"));
  EXPECT_FALSE(Env->SRGB);
  for (const char* Refused : {"/Game/Escape", "/Game/Absolute", "/Game/NoSource"})
    EXPECT_EQ(LoadObject<UTexture>(Refused), nullptr) << Refused;
}

TEST_F(MaterialTest, DynamicInstanceOverridesFallBackToTheParent) {
  UMaterial* Base = LoadObject<UMaterial>("/Game/M_Base");
  ASSERT_NE(Base, nullptr);
  EXPECT_EQ(Base->GetBlendMode(), EBlendMode::BLEND_Masked);
  EXPECT_TRUE(Base->IsTwoSided());
  UTexture* Texture = nullptr;
  EXPECT_TRUE(Base->GetTextureParameterValue("EnvTexture", Texture));
  EXPECT_NE(Texture, nullptr);

  UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Base, GetTransientPackage());
  // The override is made on the instance: RoughnessFactor then reads 0.9, while AlphaCutoff and
  // BaseColorFactor, never set on it, must still read as the parent's values.
  Instance->SetScalarParameterValue("RoughnessFactor", 0.9f);
  float Value = 0;
  EXPECT_TRUE(Instance->GetScalarParameterValue("RoughnessFactor", Value));
  EXPECT_FLOAT_EQ(Value, 0.9f);
  EXPECT_TRUE(Instance->GetScalarParameterValue("AlphaCutoff", Value));
  EXPECT_FLOAT_EQ(Value, 0.5f);
  FLinearColor Color;
  EXPECT_TRUE(Instance->GetVectorParameterValue("BaseColorFactor", Color));
  EXPECT_EQ(Color, FLinearColor(1, 0.5f, 0.25f, 1));
  // A name that neither the instance nor its parent knows must report false rather than a default
  // value.
  EXPECT_FALSE(Instance->GetScalarParameterValue("Missing", Value));
  EXPECT_EQ(Instance->GetBaseMaterial(), Base);
  EXPECT_TRUE(Instance->IsTwoSided());

  EXPECT_EQ(LoadObject<UMaterial>("/Game/M_Bad"), nullptr) << "an unknown blend mode is refused";
}

}  // namespace

namespace {

TEST(TextureTest, TransientTexturesGetAnEmptyFirstMipSizedForTheirFormat) {
  UTexture2D* Texture = UTexture2D::CreateTransient(5, 3);
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(Texture->GetPixelFormat(), EPixelFormat::PF_B8G8R8A8);
  ASSERT_EQ(Texture->GetNumMips(), 1);
  // Pins a tightly packed mip: 5 x 3 pixels at 4 bytes each is 60 bytes, with no row padding.
  EXPECT_EQ(Texture->PlatformData.Mips[0].BulkData.size(), 5u * 3u * 4u);
  EXPECT_EQ(Texture->GetOuter(), GetTransientPackage());
  // A zero width, a negative height and a width of 16385 must each give null rather than a
  // texture.
  for (const auto& [X, Y] : {std::pair{0, 4}, std::pair{4, -1}, std::pair{16385, 1}})
    EXPECT_EQ(UTexture2D::CreateTransient(X, Y), nullptr) << X << "x" << Y;
  EXPECT_EQ(UTexture2D::CreateTransient(2, 2, EPixelFormat::PF_Unknown), nullptr);
}

}  // namespace
