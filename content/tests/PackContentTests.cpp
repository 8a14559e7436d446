/*
 * Checks, through the fixture's hub, what the registered content offers: plugin infos, scene, HDR
 * and material rows, and the custom materials a user derives from those rows. The row tests
 * compare whole key lists first and then look up single rows, so a row that is added, lost or
 * moved fails as well as a wrong one. ReadFlatRadiance opens the HDR source files directly, which
 * lets the tests judge the light in the images and not just the row data. The custom material
 * tests start from MakeLeather and follow the material through creation, copying, deletion and a
 * round trip through the settings JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "content/KelvoContent.h"
#include "content/tests/ContentTestFixture.h"
#include "content/materials/BPMaterialData.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "session/KelvoSettings.h"
#include "session/Serializer.h"
#include "session/materials/PluginInfo.h"

namespace {

using Strings = std::vector<FString>;

// Keeps the map's iteration order, so comparing the result with a list checks the order of the
// rows as well as their ids.
template <class V>
Strings Keys(const TMap<FName, V>& Map) {
  Strings Out;
  for (const auto& Entry : Map) Out.push_back(Entry.first.ToString());
  return Out;
}

using PackContentTest = kelvo::content::test::FContentTest;

TEST_F(PackContentTest, TheBasePacksAreForEverybody) {
  const TMap<FName, UPluginInfo*> Packs = Hub->GetPluginInfos();
  for (const char* Id : {"SceneHDR", "Scene_FlatBackground", "glTF"}) {
    SCOPED_TRACE(Id);
    // FindRef gives the stored pointer itself, and null stands for an id that is not in the map.
    // The assertion below has to come before the pack is used.
    const UPluginInfo* Pack = Packs.FindRef(Id);
    ASSERT_NE(Pack, nullptr);
    EXPECT_EQ(Pack->ID.ToString(), Id);
    EXPECT_TRUE(Pack->Company.empty());
    EXPECT_FALSE(Pack->Title.IsEmpty());
  }
}

TEST_F(PackContentTest, SceneRowsNameTheirLevels) {
  const TMap<FName, FSceneRow> Scenes = Hub->GetSceneRows();
  // A whole-list comparison: a third scene row, or the same two in the other order, fails here.
  EXPECT_EQ(Keys(Scenes), (Strings{"SceneHDR:HDR", "Scene_FlatBackground:FlatBackground"}));
  const struct {
    const char* Id;
    const char* Level;
  } Cases[] = {{"SceneHDR:HDR", "/SceneHDR/Maps/HDRScene.HDRScene"},
               {"Scene_FlatBackground:FlatBackground", "/Scene_FlatBackground/Maps/FlatBackground.FlatBackground"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Id);
    const FSceneRow* Row = Scenes.Find(Case.Id);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->World.ToSoftObjectPath().ToString(), Case.Level);
    // The path comparison above would also pass for a level that does not exist, so the level is
    // loaded too.
    EXPECT_NE(Row->World.LoadSynchronous(), nullptr);
  }
}

// The linear radiance of each pixel of a flat (not run-length encoded) RGBE file, by row.
std::vector<std::vector<float>> ReadFlatRadiance(const FString& Path, int& OutWidth) {
  std::ifstream In(Path, std::ios::binary);
  // A file that cannot be opened gives no bytes. It then fails the signature check below and ends
  // as an empty result, not as a crash.
  const std::vector<unsigned char> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  const FString Text(Bytes.begin(), Bytes.end());
  // The header ends at the first blank line and the size line follows it. For "-Y 32 +X 64"
  // HeaderEnd + 2 is the position of the '-', SizeEnd is the newline after 64, and the pixels
  // start one byte later.
  const std::size_t HeaderEnd = Text.find("\n\n");
  const std::size_t SizeEnd = HeaderEnd == FString::npos ? FString::npos : Text.find('\n', HeaderEnd + 2);
  int Height = 0;
  OutWidth = 0;
  // The order of these tests matters: a missing blank line makes SizeEnd npos, which stops the
  // evaluation before sscanf computes a pointer from HeaderEnd. The last test wants exactly four
  // bytes a pixel, so 32 rows of 64 need 8192 bytes. A run-length encoded file normally has
  // another length and is turned away. OutWidth may already be set when the result is empty, so
  // callers must look at the rows first.
  if (!Text.starts_with("#?RADIANCE\n") || SizeEnd == FString::npos ||
      std::sscanf(Text.c_str() + HeaderEnd + 2, "-Y %d +X %d", &Height, &OutWidth) != 2 ||
      Bytes.size() - (SizeEnd + 1) != std::size_t(Height) * std::size_t(OutWidth) * 4u)
    return {};
  std::vector<std::vector<float>> Rows(static_cast<std::size_t>(Height));
  const unsigned char* Pixel = Bytes.data() + SizeEnd + 1;
  // Pixel runs on across the rows because the file stores them without padding. An exponent byte
  // of 0 means black. Otherwise the value is (mantissa + 0.5) * 2^(exponent - 136), where 136 is
  // the bias of 128 plus 8 bits of mantissa. Green 128 with exponent 128 gives 128.5 / 256, about
  // 0.502.
  for (auto& Row : Rows)
    for (int X = 0; X < OutWidth; ++X, Pixel += 4)
      Row.push_back(Pixel[3] == 0 ? 0.0f : float(std::ldexp(Pixel[1] + 0.5, Pixel[3] - 136)));  // green channel
  return Rows;
}

TEST_F(PackContentTest, HdrRowsHaveEnvironmentImages) {
  const TMap<FName, FHdrRow> Hdrs = Hub->GetHDRIRows();
  EXPECT_EQ(Keys(Hdrs), (Strings{"SceneHDR:Grey", "SceneHDR:Studio"}));
  for (const char* Id : {"SceneHDR:Grey", "SceneHDR:Studio"}) {
    SCOPED_TRACE(Id);
    const FHdrRow* Row = Hdrs.Find(Id);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->GeometryType, EHDRGeometryType::Dome);
    EXPECT_EQ(Row->Height, 170.0f);
    ASSERT_NE(Row->TextureCube, nullptr);
    // The values are linear radiance, so an sRGB conversion on sampling would falsify the
    // lighting.
    EXPECT_FALSE(Row->TextureCube->SRGB);
    int Width = 0;
    const auto Radiance = ReadFlatRadiance(Row->TextureCube->SourceFile, Width);
    // Also proves that the file could be parsed, since a failure gives no rows. The loops and the
    // front() and back() calls further down rely on it.
    ASSERT_EQ(Radiance.size(), 32u);
    EXPECT_EQ(Width, 64);
  }
  int Width = 0;
  // The tolerance of 0.01 leaves room for the rounding to 8 bits of mantissa: 128.5 / 256 is 0.002
  // away from one half.
  for (const auto& Row : ReadFlatRadiance(Hdrs.Find("SceneHDR:Grey")->TextureCube->SourceFile, Width))
    for (float Value : Row) EXPECT_NEAR(Value, 0.5f, 0.01f);
  const auto Studio = ReadFlatRadiance(Hdrs.Find("SceneHDR:Studio")->TextureCube->SourceFile, Width);
  ASSERT_FALSE(Studio.empty());
  // The file's first row is the top of the image. Its first pixel must be more than four times as
  // bright as the first one of the bottom row, so the light comes from above and an image stored
  // upside down fails.
  EXPECT_GT(Studio.front().front(), 4.0f * Studio.back().front());
}

TEST_F(PackContentTest, TheGreyRowTakesTheUsersAdjustments) {
  // The adjustment sits at the user level under the scene's id, then under "HDR" and the row's id.
  // It names nothing but Intensity, so Height and Rotation below must still come out as 170 and 0.
  Hub->AccessLevel(ESettingsLevelEnum::SL_User)
      .Scenes.Add("SceneHDR:HDR", *kelvo::json::ParseObject(R"({"HDR": {"SceneHDR:Grey": {"Intensity": 2}}})"));
  // The second spelling differs in case alone and must find the same row with the same adjustment.
  for (const char* Id : {"SceneHDR:Grey", "scenehdr:GREY"}) {
    SCOPED_TRACE(Id);
    FHdrRow Row;
    ASSERT_TRUE(Hub->GetHdrRow(Id, Row));
    EXPECT_EQ(Row.Intensity, 2.0f);
    EXPECT_EQ(Row.Height, 170.0f);
    EXPECT_EQ(Row.Rotation, 0.0f);
  }
}

TEST_F(PackContentTest, GltfParentMaterialsMatchTheirRowIds) {
  // Within a blend mode the two-sided flag changes fastest and the specular-glossiness flag next.
  // The comparison is by position, so this order is part of what is tested.
  const Strings Expected = {
      "glTF:Opaque", "glTF:Opaque_TwoSided", "glTF:Opaque_SpecGloss", "glTF:Opaque_TwoSided_SpecGloss",
      "glTF:Mask",   "glTF:Mask_TwoSided",   "glTF:Mask_SpecGloss",   "glTF:Mask_TwoSided_SpecGloss",
      "glTF:Blend",  "glTF:Blend_TwoSided",  "glTF:Blend_SpecGloss",  "glTF:Blend_TwoSided_SpecGloss"};
  EXPECT_EQ(Keys(Hub->GetMaterialRows()), Expected);
  EXPECT_EQ(Hub->GetMaterialPluginIDs().Array(), (std::vector<FName>{"glTF"}));

  const struct {
    const char* Mode;
    EBlendMode Blend;
  } Modes[] = {{"Opaque", EBlendMode::BLEND_Opaque},
               {"Mask", EBlendMode::BLEND_Masked},
               {"Blend", EBlendMode::BLEND_Translucent}};
  // Three modes times two flags times two flags give the twelve ids of Expected, this time built
  // from their parts.
  for (const auto& Mode : Modes)
    for (const bool bTwoSided : {false, true})
      for (const bool bSpecGloss : {false, true}) {
        // The id the glTF importer builds for a material.
        const FString Id =
            FString("glTF:") + Mode.Mode + (bTwoSided ? "_TwoSided" : "") + (bSpecGloss ? "_SpecGloss" : "");
        SCOPED_TRACE(Id);
        UMaterialInterface* Material = Hub->GetMaterial(Id);
        ASSERT_NE(Material, nullptr);
        EXPECT_EQ(Material->GetBlendMode(), Mode.Blend);
        EXPECT_EQ(Material->IsTwoSided(), bTwoSided);
        EXPECT_EQ(Material->GetShadingModel(),
                  bSpecGloss ? EMaterialShadingModel::MSM_SpecularGlossiness : EMaterialShadingModel::MSM_DefaultLit);
        // The lookup must also work backwards, from the material object to the id it was fetched
        // with.
        EXPECT_EQ(Hub->FindMaterialID(Material), FName(Id));

        float Scalar = 0;
        FLinearColor Vector;
        UTexture* Texture = nullptr;
        // These three groups of parameters must exist in all twelve parents, whatever their mode
        // or workflow. Just the presence is checked, not the value.
        for (const char* Name : {"NormalScale", "OcclusionStrength", "BaseColorMapRotation"})
          EXPECT_TRUE(Material->GetScalarParameterValue(Name, Scalar)) << Name;
        for (const char* Name : {"BaseColor", "EmissiveColor", "NormalMapOffsetAndScale"})
          EXPECT_TRUE(Material->GetVectorParameterValue(Name, Vector)) << Name;
        for (const char* Name : {"NormalMap", "OcclusionMap", "BaseColorMap", "EmissiveMap"})
          EXPECT_TRUE(Material->GetTextureParameterValue(Name, Texture)) << Name;
        // From here on the getter's return value is compared with whether the parameter should
        // exist, so a parameter in the wrong parent fails too. AlphaCutoff belongs to the Mask
        // parents alone. FString makes the comparison one of text and not of pointers.
        EXPECT_EQ(Material->GetScalarParameterValue("AlphaCutoff", Scalar), FString(Mode.Mode) == "Mask");
        // The two workflows exclude each other: a parent has either the metallic-roughness
        // parameters or the three specular-glossiness ones that follow, never a mixture.
        EXPECT_EQ(Material->GetScalarParameterValue("MetallicFactor", Scalar), !bSpecGloss);
        EXPECT_EQ(Material->GetScalarParameterValue("RoughnessFactor", Scalar), !bSpecGloss);
        EXPECT_EQ(Material->GetTextureParameterValue("MetallicRoughnessMap", Texture), !bSpecGloss);
        EXPECT_EQ(Material->GetScalarParameterValue("GlossinessFactor", Scalar), bSpecGloss);
        EXPECT_EQ(Material->GetVectorParameterValue("SpecularColor", Vector), bSpecGloss);
        EXPECT_EQ(Material->GetTextureParameterValue("SpecularMap", Texture), bSpecGloss);
      }
  // glTF's defaults.
  UMaterialInterface* Mask = Hub->GetMaterial("glTF:Mask");
  float Cutoff = 0;
  FLinearColor BaseColor;
  ASSERT_TRUE(Mask->GetScalarParameterValue("AlphaCutoff", Cutoff));
  ASSERT_TRUE(Mask->GetVectorParameterValue("BaseColor", BaseColor));
  EXPECT_EQ(Cutoff, 0.5f);
  EXPECT_EQ(BaseColor, FLinearColor(1, 1, 1, 1));
}

// ---------------------------------------------------------------- custom materials

UBPMaterialData* MakeLeather(UObject* Outer) {
  // The fractions used here are exact in binary, so the JSON comparisons in the tests can expect
  // the same digits back. MaterialID is left unset, which lets the tests see where a stored
  // material gets it from.
  auto* Leather = NewObject<UBPMaterialData>(Outer);
  Leather->Name = "Leather";
  Leather->Parent = "glTF:Opaque";
  Leather->Parameters = *kelvo::json::ParseObject(R"({"BaseColor": [0.5, 0.25, 0.125, 1], "RoughnessFactor": 0.75})");
  return Leather;
}

TEST_F(PackContentTest, CustomMaterialsAreCopiesStoredUnderNewIds) {
  UBPMaterialData* Leather = MakeLeather(Hub);
  // The name passed here must not reach the copy: with a parent material given, the copy keeps
  // "Leather", as checked below.
  const FString Id = Hub->CreateCustomMaterial("ignored", Leather, ESettingsLevelEnum::SL_User);
  // The new id is 32 upper-case hexadecimal digits, without dashes or braces.
  ASSERT_EQ(Id.size(), 32u);
  EXPECT_EQ(Id.find_first_not_of("0123456789ABCDEF"), FString::npos) << Id;

  auto* Copy = Cast<UBPMaterialData>(Hub->GetCustomMaterial(Id));
  ASSERT_NE(Copy, nullptr);
  EXPECT_NE(Copy, Leather);
  EXPECT_EQ(Copy->GetOuter(), Hub);
  EXPECT_EQ(Copy->MaterialID, Id);
  EXPECT_EQ(Copy->GetMaterialName(), "Leather");
  EXPECT_EQ(Copy->Parent, FName("glTF:Opaque"));
  EXPECT_EQ(kelvo::json::WriteCondensed(Copy->Parameters), kelvo::json::WriteCondensed(Leather->Parameters));
  // Its parameters are its own.
  Copy->Parameters.SetNumberField("RoughnessFactor", 0.1);
  double Roughness = 0;
  ASSERT_TRUE(Leather->Parameters.TryGetNumberField("RoughnessFactor", Roughness));
  // The copy was set to 0.1 above. If the two shared one JSON object, the original would now show
  // 0.1 as well.
  EXPECT_EQ(Roughness, 0.75);

  // The user level holds the very object that GetCustomMaterial returned, not a further copy.
  EXPECT_EQ(Hub->AccessLevel(ESettingsLevelEnum::SL_User).CustomMaterials.FindRef(Id), Copy);
  EXPECT_EQ(Hub->GetCustomMaterials().Num(), 1u);
  // A custom material can itself be the source. It gets a fresh id, so the first entry is not
  // overwritten and the count goes to two.
  const FString Second = Hub->CreateCustomMaterial("", Copy, ESettingsLevelEnum::SL_User);
  EXPECT_NE(Second, Id);
  EXPECT_EQ(Hub->GetCustomMaterials().Num(), 2u);

  EXPECT_TRUE(Hub->DeleteCustomMaterial(Id, ESettingsLevelEnum::SL_User));
  EXPECT_EQ(Hub->GetCustomMaterial(Id), nullptr);
  // A second deletion finds nothing under the id and reports that with false. The other material
  // stays.
  EXPECT_FALSE(Hub->DeleteCustomMaterial(Id, ESettingsLevelEnum::SL_User));
  EXPECT_EQ(Hub->GetCustomMaterials().GetKeys(), (Strings{Second}));
}

TEST_F(PackContentTest, WithoutAParentNoCustomMaterialIsMade) {
  // A null parent gives an empty id, and the name alone does not create an entry.
  EXPECT_EQ(Hub->CreateCustomMaterial("Leather", nullptr, ESettingsLevelEnum::SL_User), "");
  EXPECT_TRUE(Hub->GetCustomMaterials().IsEmpty());
}

TEST_F(PackContentTest, CustomMaterialsTravelThroughTheSettingsJson) {
  FKelvoSettings Written;
  Written.CustomMaterials.Add("ABC123", MakeLeather(Hub));
  USerializer* Out = NewObject<USerializer>(Hub);
  Written.WriteToSerializer(Out);
  const TSharedPtr<FJsonObject> Stored = Out->ReadObject("Materials");
  ASSERT_NE(Stored, nullptr);
  const TSharedPtr<FJsonObject>* Entry = nullptr;
  ASSERT_TRUE(Stored->TryGetObjectField("ABC123", Entry));
  // Compares the exact text, so member order and number format count. The id is not among the
  // members: it is stored solely as the key of the entry.
  EXPECT_EQ(
      kelvo::json::WriteCondensed(**Entry),
      R"({"Name":"Leather","Parent":"glTF:Opaque","Parameters":{"BaseColor":[0.5,0.25,0.125,1],"RoughnessFactor":0.75}})");

  USerializer* In = NewObject<USerializer>(Hub);
  ASSERT_TRUE(In->LoadFromString(Out->ToString()));
  FKelvoSettings Read;
  ASSERT_TRUE(Read.LoadFromSerializer(In, Hub));
  // The lower-case key must find the entry, while MaterialID below must keep the spelling of the
  // stored key, "ABC123".
  auto* Loaded = Cast<UBPMaterialData>(Read.CustomMaterials.FindRef("abc123"));
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Loaded->MaterialID, "ABC123");
  EXPECT_EQ(Loaded->Name, "Leather");
  EXPECT_EQ(Loaded->Parent, FName("glTF:Opaque"));
  EXPECT_EQ(kelvo::json::WriteCondensed(Loaded->Parameters),
            R"({"BaseColor":[0.5,0.25,0.125,1],"RoughnessFactor":0.75})");
}

}  // namespace
