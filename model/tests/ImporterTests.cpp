// Texture creation, mips, unique names, image loading and the finishing pass.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/CameraComponent.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "engine/tasks/AsyncTask.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/colorways/Colorway.h"
#include "model/colorways/MeshMaterialList.h"
#include "model/colorways/SectionMaterial.h"
#include "model/importer/Importer.h"
#include "model/importer/MipChain.h"
#include "model/tests/ImportTestFiles.h"
#include "session/tests/KelvoTestEngine.h"

namespace kelvo::test {
namespace {

// Drives UImporter from small pixel buffers and from image files written to a temp folder. The
// first tests call its functions directly and need no running engine; those on the ImporterTest
// fixture start one, spawn a subject actor and give the importer a model path whose folder the
// images are looked up in. LoadImage hands back a texture at once and queues its decode, so pixel
// checks come after WaitForTextureLoadingTasks. Finalize then turns the collected components into
// registered ones and builds the subject's first colourway.
std::vector<uint8> SolidPixels(int32 Width, int32 Height, uint8 Value) {
  // Clamping to 0 before the cast keeps a negative side from wrapping into a huge size_t. Four
  // bytes per pixel, so 5 x 3 gives 60 bytes.
  return std::vector<uint8>(std::size_t(std::max(Width, 0)) * std::size_t(std::max(Height, 0)) * 4, Value);
}

// ExtraMips holds the expected levels below the top one, largest first, as width and height pairs.
struct FMipCase {
  int32 SizeX, SizeY;
  std::vector<std::pair<int32, int32>> ExtraMips;
};

// Both sides halve rounding down, and the chain ends as soon as either side would reach 0. So 5 x
// 3 gives 2 x 1 and stops, and 1 x 9 gets no second level although its height could still halve.
TEST(CreateTextureTest, MipChainsFollowTheSize) {
  const std::vector<FMipCase> Cases = {
      {1, 1, {}},
      {1, 9, {}},
      {9, 1, {}},
      {2, 2, {{1, 1}}},
      {5, 3, {{2, 1}}},
      {256, 64, {{128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}}},
      {7, 7, {{3, 3}, {1, 1}}},
  };
  for (const FMipCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.SizeX << "x" << Case.SizeY);
    UTexture2D* Texture = UImporter::CreateTexture(SolidPixels(Case.SizeX, Case.SizeY, 7), Case.SizeX, Case.SizeY,
                                                   EPixelFormat::PF_B8G8R8A8, FName("T"), true, nullptr);
    ASSERT_NE(Texture, nullptr);
    // The top level is not listed in the case, hence the + 1 here and the i + 1 below.
    ASSERT_EQ(Texture->GetNumMips(), int32(Case.ExtraMips.size()) + 1);
    for (std::size_t i = 0; i < Case.ExtraMips.size(); ++i) {
      const FTexture2DMipMap& Mip = Texture->PlatformData.Mips[i + 1];
      EXPECT_EQ(Mip.SizeX, Case.ExtraMips[i].first);
      EXPECT_EQ(Mip.SizeY, Case.ExtraMips[i].second);
      EXPECT_EQ(Mip.BulkData.size(), std::size_t(Mip.SizeX) * std::size_t(Mip.SizeY) * 4);
      // Averaging equal bytes gives the same byte, (7 * 4) >> 2 = 7, so a level that was sized but
      // never filled shows up here.
      EXPECT_EQ(Mip.BulkData.front(), 7);
    }
  }
}

TEST(CreateTextureTest, RefusesSizesWithoutPixels) {
  // The last pair has two positive sides and is still refused, for being too wide.
  const std::vector<std::pair<int32, int32>> Sizes = {{0, 4}, {4, 0}, {-1, 4}, {4, -3}, {0, 0}, {20000, 1}};
  for (const auto& [X, Y] : Sizes) {
    SCOPED_TRACE(testing::Message() << X << "x" << Y);
    // The buffer stays at 64 bytes whatever the size asked for. Too few bytes are no ground for
    // refusal, as the refill in the next test shows, so the null result comes from the size.
    EXPECT_EQ(
        UImporter::CreateTexture(SolidPixels(4, 4, 1), X, Y, EPixelFormat::PF_B8G8R8A8, FName("T"), false, nullptr),
        nullptr);
  }
}

TEST(CreateTextureTest, SetsTheImportSettingsAndRefillsAGivenTexture) {
  UTexture2D* Texture =
      UImporter::CreateTexture(SolidPixels(4, 2, 9), 4, 2, EPixelFormat::PF_B8G8R8A8, FName("Tex"), true, nullptr);
  ASSERT_NE(Texture, nullptr);
  EXPECT_TRUE(Texture->SRGB);
  EXPECT_EQ(Texture->Filter, ETextureFilter::TF_Trilinear);
  EXPECT_EQ(Texture->MipLoadOptions, ETextureMipLoadOptions::AllMips);
  EXPECT_EQ(Texture->LODGroup, ETextureGroup::TEXTUREGROUP_Cinematic);
  EXPECT_EQ(Texture->GetPixelFormat(), EPixelFormat::PF_B8G8R8A8);
  // Taken before the refill, so that the last check can tell that the same object has announced
  // new contents.
  const uint64 Version = Texture->GetResourceVersion();

  // A short buffer fills what it covers and never reads past its end.
  UTexture2D* Refilled = UImporter::CreateTexture(std::vector<uint8>(8, 200), 8, 8, EPixelFormat::PF_B8G8R8A8,
                                                  FName("Tex"), false, Texture);
  // The texture passed in is filled and returned rather than replaced, so pointers held elsewhere
  // stay good. Its sRGB flag and size follow the new call.
  EXPECT_EQ(Refilled, Texture);
  EXPECT_FALSE(Texture->SRGB);
  EXPECT_EQ(Texture->GetSizeX(), 8);
  // 8, 4, 2, 1: the old chain of the 4 x 2 texture is gone.
  EXPECT_EQ(Texture->GetNumMips(), 4);
  const std::vector<uint8>& Top = Texture->PlatformData.Mips[0].BulkData;
  ASSERT_EQ(Top.size(), 8u * 8u * 4u);
  // Byte 7 is the last one supplied; from byte 8 on the level is zero, not leftovers of the
  // earlier pixels.
  EXPECT_EQ(Top[7], 200);
  EXPECT_EQ(Top[8], 0);
  EXPECT_GT(Texture->GetResourceVersion(), Version);
}

TEST(GenerateMipsTest, AveragesTwoByTwoBlocksTruncatingAndDropsOddEdges) {
  // 3 x 2: the third column has no partner and is left out of the 1 x 1 level.
  std::vector<uint8> Pixels(3 * 2 * 4, 0);
  // One row per pixel, one column per channel. The sums are chosen so that rounding and truncating
  // differ: 46 / 4 is 11.5 and must give 11, 7 / 4 is 1.75 and must give 1.
  const uint8 Block[4][4] = {{255, 10, 0, 255}, {255, 11, 1, 255}, {255, 12, 2, 255}, {254, 13, 4, 254}};
  const int Offsets[4] = {0, 1, 3, 4};  // (0,0) (1,0) (0,1) (1,1) in a 3-wide image
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) Pixels[std::size_t(Offsets[i] * 4 + c)] = Block[i][c];
  // Pixels 2 and 5 are the third column. Their 99s would change the averages if the odd column
  // leaked into the result.
  for (int c = 0; c < 4; ++c) Pixels[std::size_t(2 * 4 + c)] = Pixels[std::size_t(5 * 4 + c)] = 99;

  UTexture2D* Texture = UImporter::CreateTexture(Pixels, 3, 2, EPixelFormat::PF_B8G8R8A8, FName("T"), true, nullptr);
  ASSERT_NE(Texture, nullptr);
  ASSERT_EQ(Texture->GetNumMips(), 2);
  const std::vector<uint8>& Mip = Texture->PlatformData.Mips[1].BulkData;
  ASSERT_EQ(Mip.size(), 4u);
  EXPECT_EQ(Mip[0], 254);  // (255 + 255 + 255 + 254) >> 2
  EXPECT_EQ(Mip[1], 11);   // 46 >> 2
  EXPECT_EQ(Mip[2], 1);    // 7 >> 2
  EXPECT_EQ(Mip[3], 254);

  // Generating again starts from mip 0, it does not stack levels.
  UImporter::GenerateMips(Texture);
  EXPECT_EQ(Texture->GetNumMips(), 2);
  // A null texture has to be accepted quietly; getting past this call is the whole check.
  UImporter::GenerateMips(nullptr);
}

// The arguments after the top level are the bytes per pixel and the largest number of levels to
// make.
TEST(GenerateMipsTest, LevelCountIsCapped) {
  FTexture2DMipMap Top;
  Top.SizeX = Top.SizeY = 64;
  Top.BulkData.assign(64 * 64 * 4, 1);
  std::vector<FTexture2DMipMap> Levels;
  importer::AppendMipLevels(Top, 4, 3, Levels);
  // The cap ends the chain here: 32, 16, 8 and no further.
  ASSERT_EQ(Levels.size(), 3u);
  EXPECT_EQ(Levels.back().SizeX, 8);
  Levels.clear();
  importer::AppendMipLevels(Top, 4, importer::MaxGeneratedMips, Levels);
  // Now the size ends it: 32, 16, 8, 4, 2, 1. This needs MaxGeneratedMips to be at least 6.
  EXPECT_EQ(Levels.size(), 6u);
  // A top level whose bytes do not cover its size makes nothing.
  Top.BulkData.resize(10);
  Levels.clear();
  importer::AppendMipLevels(Top, 4, importer::MaxGeneratedMips, Levels);
  EXPECT_TRUE(Levels.empty());
}

TEST(GenerateMipsTest, LargeLevelsMadeInBandsMatchTheBoxAverageEverywhere) {
  // Big enough that the first levels are made in bands on the pool; odd
  // sizes so that bands end on the dropped last row and column too.
  const struct { int Width, Height, Bytes; } Cases[] = {{1031, 517, 4}, {600, 999, 3}};
  // The second case has three bytes per pixel, so an assumed stride of four would fail there.
  for (const auto& Case : Cases) {
    const int Width = Case.Width, Height = Case.Height, Bytes = Case.Bytes;
    SCOPED_TRACE(std::to_string(Width) + "x" + std::to_string(Height));
    FTexture2DMipMap Top;
    Top.SizeX = Width;
    Top.SizeY = Height;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    uint32 State = 99;
    for (int I = 0; I < Width * Height * Bytes; ++I) {
      State = State * 1664525u + 1013904223u;
      // The high byte is used because the low bits of a generator that wraps at a power of two
      // repeat after short periods.
      Top.BulkData.push_back(uint8(State >> 24));
    }
    std::vector<FTexture2DMipMap> Levels;
    importer::AppendMipLevels(Top, Bytes, importer::MaxGeneratedMips, Levels);
    // Every level is compared with the one directly above it, not with the top. Truncation adds up
    // from level to level, so a direct average over the top pixels could differ. The pointer into
    // Levels stays valid because the vector no longer grows.
    const FTexture2DMipMap* Above = &Top;
    for (const FTexture2DMipMap& Level : Levels) {
      // Fatal checks, since the indexing below relies on these sizes.
      ASSERT_EQ(Level.SizeX, Above->SizeX / 2);
      ASSERT_EQ(Level.SizeY, Above->SizeY / 2);
      for (int Y = 0; Y < Level.SizeY; ++Y)
        for (int X = 0; X < Level.SizeX; ++X)
          for (int C = 0; C < Bytes; ++C) {
            auto At = [&](int Ax, int Ay) {
              return unsigned(Above->BulkData[std::size_t((Ay * Above->SizeX + Ax) * Bytes + C)]);
            };
            // Summed as unsigned because four bytes can reach 1020, which does not fit in a uint8.
            const unsigned Sum =
                At(2 * X, 2 * Y) + At(2 * X + 1, 2 * Y) + At(2 * X, 2 * Y + 1) + At(2 * X + 1, 2 * Y + 1);
            ASSERT_EQ(Level.BulkData[std::size_t((Y * Level.SizeX + X) * Bytes + C)], Sum >> 2)
                << "level " << Level.SizeX << "x" << Level.SizeY << " at " << X << "," << Y;
          }
      Above = &Level;
    }
  }
}

// Three outcomes are kept apart. Decoded bytes give a texture, bytes of no known format give back
// whatever texture was passed in, and a known format that cannot be decoded gives null. In both
// failures a given texture keeps its old pixels.
TEST(CreateTextureFromFileDataTest, DecodesKnownFormatsAndFailsCleanlyOnOthers) {
  const std::vector<uint8> Bmp = MakeSolidBmp(4, 2, {10, 20, 30, 40});
  UTexture2D* Texture = UImporter::CreateTextureFromFileData(Bmp, "wood", false, nullptr);
  ASSERT_NE(Texture, nullptr);
  // rfind with position 0 is a starts-with test; the name may carry a suffix after the prefix.
  EXPECT_EQ(Texture->GetName().rfind("Texture_wood", 0), 0u);
  EXPECT_EQ(Texture->GetSizeX(), 4);
  EXPECT_EQ(Texture->GetSizeY(), 2);
  const std::vector<uint8>& Top = Texture->PlatformData.Mips[0].BulkData;
  // Channels are stored blue, green, red, in the order FBgra lists them. The fourth byte is left
  // out of the comparison.
  EXPECT_EQ((std::vector<uint8>(Top.begin(), Top.begin() + 3)), (std::vector<uint8>{10, 20, 30}));

  // Bytes of no format leave a given texture as it was.
  const std::vector<uint8> Unknown = {'X', 'X', 42, 0, 8, 0, 0, 0};
  EXPECT_EQ(UImporter::CreateTextureFromFileData(Unknown, "x", false, Texture), Texture);
  EXPECT_EQ(Texture->GetSizeX(), 4);
  EXPECT_EQ(UImporter::CreateTextureFromFileData(Unknown, "x", false, nullptr), nullptr);
  // A TIFF header without its directory decodes to nothing; the texture keeps its pixels.
  const std::vector<uint8> HeaderOnly = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // Null even though a texture was passed in: the header names a format, so this counts as a
  // failed decode and not as unknown bytes.
  EXPECT_EQ(UImporter::CreateTextureFromFileData(HeaderOnly, "x", false, Texture), nullptr);
  EXPECT_EQ(Texture->GetSizeX(), 4);
  EXPECT_EQ(UImporter::CreateTextureFromFileData({}, "x", false, nullptr), nullptr);

  // A truncated file of a known format gives nothing and keeps the texture.
  const std::vector<uint8> Truncated(Bmp.begin(), Bmp.begin() + 40);
  EXPECT_EQ(UImporter::CreateTextureFromFileData(Truncated, "x", false, Texture), nullptr);
  EXPECT_EQ(Texture->GetSizeX(), 4);
}

// A repeat gets a number but keeps its own spelling, so the third name becomes mesh_2. Generated
// names count as taken too: once the second Mesh has become Mesh_1, a given Mesh_1 turns into
// Mesh_1_1.
TEST(UniqueNameTest, NumbersRepeatsIgnoringCase) {
  const std::vector<std::pair<std::vector<FString>, std::vector<FString>>> Cases = {
      {{"Mesh", "Mesh", "mesh"}, {"Mesh", "Mesh_1", "mesh_2"}},
      {{"Mesh", "Mesh", "Mesh_1"}, {"Mesh", "Mesh_1", "Mesh_1_1"}},
      {{"A", "B", "a", "b"}, {"A", "B", "a_1", "b_1"}},
  };
  for (const auto& [Given, Expected] : Cases) {
    // Fresh importers for each case, because the names already handed out are remembered per
    // importer.
    UImporter Components;
    UImporter Images;
    std::vector<FString> GotComponents;
    std::vector<FString> GotImages;
    for (const FString& Name : Given) {
      GotComponents.push_back(Components.MakeUniqueComponentName(Name));
      GotImages.push_back(Images.MakeUniqueImageName(Name));
    }
    EXPECT_EQ(GotComponents, Expected);
    EXPECT_EQ(GotImages, Expected);
  }
  // The two lists are apart.
  UImporter Both;
  EXPECT_EQ(Both.MakeUniqueComponentName("X"), "X");
  EXPECT_EQ(Both.MakeUniqueImageName("X"), "X");
}

TEST(FindImporterClassTest, ChoosesByExtensionIgnoringCase) {
  UClass* Gltf = FClassRegistry::Get().Find(FName("GLTFImporter"));
  ASSERT_NE(Gltf, nullptr);
  EXPECT_EQ(UImporter::FindImporterClass("gltf"), Gltf);
  EXPECT_EQ(UImporter::FindImporterClass("GLB"), Gltf);
  EXPECT_EQ(UImporter::FindImporterClass("KFake"), UTestFakeImporter::StaticClass());
  // Every other extension goes to assimp, which also reads by content.
  UClass* Assimp = FClassRegistry::Get().Find(FName("AssimpImporter"));
  ASSERT_NE(Assimp, nullptr);
  // The whole extension has to match; beginning with a known one is not enough.
  EXPECT_EQ(UImporter::FindImporterClass("gltfx"), Assimp);
  EXPECT_EQ(UImporter::FindImporterClass("OBJ"), Assimp);
  EXPECT_EQ(UImporter::FindImporterClass(""), Assimp);
}

// Gives each test a running engine, a subject actor and an importer outered to it. Subject and
// Importer are plain pointers to objects of the engine, which is declared first and therefore
// destroyed last.
class ImporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the pointers
    // unchecked.
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>(ASubjectActor::StaticClass());
    ASSERT_NE(Subject, nullptr);
    Importer = NewObject<UImporter>(Subject);
    // No model file is written at this path. It matters for its folder, which relative image paths
    // start from.
    Importer->FileName = Temp / "m/model.fbx";
    Importer->Subject = Subject;
  }
  // Writes BMP bytes whatever the extension says, so the .png files of these tests load by their
  // content.
  void Write(const FString& Relative, FBgra Colour = {1, 2, 3, 255}) {
    ASSERT_TRUE(WriteBytes(Temp / Relative, MakeSolidBmp(2, 2, Colour)));
  }

  FKelvoTestEngine Engine;
  FTempDir Temp;
  ASubjectActor* Subject = nullptr;
  UImporter* Importer = nullptr;
};

TEST_F(ImporterTest, LoadImageResolvesPathsBesideTheModel) {
  Write("m/tex/a.png");
  Write("m/b.png");
  Write("m/c_.png");
  struct FCase {
    FString Given;
    FString Resolved;  // empty: no texture
  };
  const std::vector<FCase> Cases = {
      {"tex/a.png", Temp / "m/tex/a.png"},
      {"missing/b.png", Temp / "m/b.png"},
      {Temp / "elsewhere/b.png", Temp / "m/b.png"},
      {"tex/c???.png", Temp / "m/c_.png"},
      {"tex/none.png", ""},
      {"", ""},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Given);
    UTexture2D* Texture = Importer->LoadImage(Case.Given, true);
    if (Case.Resolved.empty()) {
      EXPECT_EQ(Texture, nullptr);
      continue;
    }
    ASSERT_NE(Texture, nullptr);
    // The map is keyed by the file that was found, not by the path that was asked for.
    EXPECT_EQ(Subject->ImagePathToTextureMap.FindRef(Case.Resolved), Texture);
    EXPECT_TRUE(Texture->SRGB);
  }
  // Four cases find a file but two of them land on m/b.png, which is decoded once.
  EXPECT_EQ(Importer->TextureLoadTasks.size(), 3u);
  Importer->WaitForTextureLoadingTasks();
  EXPECT_TRUE(Importer->TextureLoadTasks.empty());
  UTexture2D* A = Subject->ImagePathToTextureMap.FindRef(Temp / "m/tex/a.png");
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GetSizeX(), 2);
  // The 2 x 2 image and its 1 x 1 level.
  EXPECT_EQ(A->GetNumMips(), 2);
}

TEST_F(ImporterTest, SameImageGivesTheSameTextureAndOneDecode) {
  Write("m/a.png");
  UTexture2D* First = Importer->LoadImage("a.png", false);
  UTexture2D* Again = Importer->LoadImage(Temp / "m/a.png", true);
  // On a case-sensitive file system no A.PNG exists; the match comes from comparing paths without
  // regard to case.
  UTexture2D* ByCase = Importer->LoadImage(Temp / "m/A.PNG", true);
  EXPECT_EQ(First, Again);
  EXPECT_EQ(First, ByCase);
  EXPECT_EQ(Importer->TextureLoadTasks.size(), 1u);
  EXPECT_EQ(Importer->FindCachedTexture(Temp / "m/a.png"), First);
  EXPECT_EQ(Importer->FindCachedTexture("other"), nullptr);
  Importer->WaitForTextureLoadingTasks();
  // The first request asked for linear colour and that stands; the later requests with true get
  // the cached texture unchanged.
  EXPECT_FALSE(First->SRGB);
}

// The file exists, so LoadImage succeeds and the failure shows only at the decode. The cache entry
// remains, with a texture that has no levels.
TEST_F(ImporterTest, UnreadableImageStaysCachedWithoutPixels) {
  ASSERT_TRUE(WriteBytes(Temp / "m/broken.png", {'n', 'o', 't'}));
  UTexture2D* Texture = Importer->LoadImage("broken.png", false);
  ASSERT_NE(Texture, nullptr);
  Importer->WaitForTextureLoadingTasks();
  EXPECT_EQ(Texture->GetNumMips(), 0);
  EXPECT_EQ(Importer->FindCachedTexture(Temp / "m/broken.png"), Texture);
}

TEST_F(ImporterTest, WaitingRunsDecodesItselfWhenEveryWorkerIsBusy) {
  Write("m/a.png", {50, 60, 70, 255});
  // Occupy every worker of the global pool.
  struct FHold {
    // Shared, since a plain future cannot be copied into several tasks.
    std::shared_future<void> Release;
    // A pointer, because a promise cannot be copied. It points into the Started vector, which is
    // sized once up front and must not grow while tasks run.
    std::promise<void>* Started;
    void DoWork() {
      Started->set_value();
      Release.wait();
    }
  };
  std::promise<void> Release;
  const std::shared_future<void> Released = Release.get_future().share();
  const int32 Workers = GetGlobalThreadPool().GetNumThreads();
  std::vector<std::promise<void>> Started(static_cast<std::size_t>(Workers));
  std::vector<std::unique_ptr<FAsyncTask<FHold>>> Holds;
  // One blocking task per worker: a worker held in DoWork cannot take a second one, so when all
  // have started the pool is full.
  for (int32 i = 0; i < Workers; ++i) {
    Holds.push_back(std::make_unique<FAsyncTask<FHold>>(FHold{Released, &Started[std::size_t(i)]}));
    Holds.back()->StartBackgroundTask();
  }
  // Without this wait a worker might still be free to take the decode, and the test would prove
  // nothing.
  for (std::promise<void>& Promise : Started) Promise.get_future().wait();

  UTexture2D* Texture = Importer->LoadImage("a.png", false);
  ASSERT_NE(Texture, nullptr);
  Importer->WaitForTextureLoadingTasks();  // would never return if it only waited
  EXPECT_EQ(Texture->GetSizeX(), 2);
  EXPECT_EQ(Texture->PlatformData.Mips[0].BulkData[0], 50);

  // Has to come before EnsureCompletion, which would otherwise wait on tasks that are themselves
  // waiting for this signal.
  Release.set_value();
  for (auto& Hold : Holds) Hold->EnsureCompletion();
}

// The object system is not safe off the game thread: while the game thread
// makes more objects, a worker that filled the texture itself could take it
// for dead and fill a stray new one instead.
TEST_F(ImporterTest, ADecodeOnAWorkerLeavesTheTextureToTheGameThread) {
  Write("m/a.png", {50, 60, 70, 255});
  UTexture2D* Texture = Importer->LoadImage("a.png", false);
  ASSERT_NE(Texture, nullptr);
  ASSERT_EQ(Importer->TextureLoadTasks.size(), 1u);
  // The reference is good only until WaitForTextureLoadingTasks empties the list.
  const FImageLoadAsyncTask& Task = *Importer->TextureLoadTasks.front();
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // Polls instead of calling WaitForTextureLoadingTasks, which may run the decode on this thread
  // and also fills the texture. The deadline turns a decode that never runs into a failure rather
  // than a hang.
  while (!Task.IsDone() && std::chrono::steady_clock::now() < GiveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(Task.IsDone()) << "the decode never ran";
  EXPECT_EQ(Texture->GetSizeX(), 0) << "the worker touched the texture";
  Importer->WaitForTextureLoadingTasks();
  // The decoded pixels reach the texture during the wait, on this thread.
  EXPECT_EQ(Texture->GetSizeX(), 2);
  EXPECT_EQ(Texture->PlatformData.Mips[0].BulkData[0], 50);
}

TEST_F(ImporterTest, FinalizeNumbersMeshesBuildsEmbeddedAndRegisters) {
  USceneComponent* Orient = Subject->GetOrientComponent();
  // Each slot gets its own roughness, 0.5 plus the slot number, so that a mixed-up slot order is
  // noticed.
  auto AddMesh = [&](const char* Name, int32 Slots) {
    auto* Mesh = NewObject<UKelvoProceduralMeshComponent>(Importer, FName(Name));
    Mesh->SetupAttachment(Orient);
    for (int32 i = 0; i < Slots; ++i) {
      auto* Instance = UMaterialInstanceDynamic::Create(nullptr, Mesh);
      Instance->SetScalarParameterValue("RoughnessFactor", 0.5f + float(i));
      Instance->SetVectorParameterValue("BaseColorFactor", FLinearColor(1, 0, 0, 1));
      Instance->SetTextureParameterValue("BaseColorTexture", UTexture2D::CreateTransient(1, 1));
      // A cube texture, set to show that not every texture parameter is taken over into the
      // colourway.
      Instance->SetTextureParameterValue("Environment", NewObject<UTextureCube>());
      Mesh->SetMaterial(i, Instance);
    }
    return Mesh;
  };
  auto* Scene = NewObject<USceneComponent>(Importer, FName("Node"));
  Scene->SetupAttachment(Orient);
  UKelvoProceduralMeshComponent* Body = AddMesh("Body", 2);
  auto* Camera = NewObject<UCameraComponent>(Importer, FName("Camera"));
  Camera->SetupAttachment(Orient);
  UKelvoProceduralMeshComponent* Legs = AddMesh("Legs", 0);
  // A slot that shows no dynamic instance gets no section.
  Legs->SetMaterial(0, nullptr);
  // Mixing a plain node and a camera in with the meshes shows that stencil numbers count meshes
  // alone: Body gets 1 and Legs 2, not their places in this list.
  Importer->ImportedComponents = {Scene, Body, Camera, Legs};

  const FScopedLogCapture Log;
  EXPECT_TRUE(Importer->Finalize());
  EXPECT_EQ(Body->StencilIndexToUse, 1);
  EXPECT_EQ(Legs->StencilIndexToUse, 2);
  EXPECT_TRUE(Body->IsRegistered());
  EXPECT_TRUE(Camera->IsRegistered());
  EXPECT_TRUE(Importer->ImportedComponents.empty());
  for (const char* Step :
       {" Finalize Meshes: ", " Create Colorways: ", " Register Components: ", " Wait for texture loading tasks: "})
    EXPECT_TRUE(Log.Contains(Step)) << Step;

  ASSERT_EQ(Subject->Colorways.size(), 1u);
  UColorway* Embedded = Subject->Colorways.front();
  EXPECT_EQ(Subject->CurrentColorway, Embedded);
  EXPECT_EQ(Embedded->GetName(), "Embedded");
  EXPECT_EQ(Embedded->Name, "Embedded");
  EXPECT_TRUE(Embedded->bReadOnly);
  EXPECT_EQ(Embedded->GetOuter(), Subject);
  // One list per mesh in import order, even for Legs, which has no section to offer.
  ASSERT_EQ(Embedded->MeshMaterialLists.size(), 2u);
  EXPECT_EQ(Embedded->MeshMaterialLists[0]->MeshName, "Body");
  EXPECT_EQ(Embedded->MeshMaterialLists[1]->MeshName, "Legs");
  EXPECT_TRUE(Embedded->MeshMaterialLists[1]->SectionMaterials.empty());
  const auto& Sections = Embedded->MeshMaterialLists[0]->SectionMaterials;
  ASSERT_EQ(Sections.size(), 2u);
  // Slot 1 was given 0.5 + 1.
  EXPECT_EQ(Sections[1]->OverriddenScalars.FindRef("RoughnessFactor"), 1.5f);
  EXPECT_TRUE(Sections[0]->OverriddenVectors.Contains("BaseColorFactor"));
  EXPECT_TRUE(Sections[0]->OverriddenTextures.Contains("BaseColorTexture"));
  EXPECT_FALSE(Sections[0]->OverriddenTextures.Contains("Environment"));
}

TEST_F(ImporterTest, FinalizeWithoutMeshesStillGivesAnEmptyEmbeddedColourway) {
  const FScopedLogCapture Log;
  EXPECT_TRUE(Importer->Finalize());
  ASSERT_EQ(Subject->Colorways.size(), 1u);
  EXPECT_TRUE(Subject->Colorways.front()->MeshMaterialLists.empty());
  // The last step is still reached when there is nothing to number or colour.
  EXPECT_TRUE(Log.Contains(" Wait for texture loading tasks: "));
}

}  // namespace
}  // namespace kelvo::test
