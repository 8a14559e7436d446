/*
 * Runs the texture opener through the hub against a scripted dialog and real files in a temporary
 * folder. The fixture starts an engine, makes a subject current and hands the opener to the hub,
 * so a test calls Hub->OpenTexture and then looks at three things: the pixels returned, the
 * subject's texture cache and the dialog requests recorded. Between them the tests cover choosing
 * a file, the offered types, caching with and without a subject, files that hold no image,
 * relative paths and machines that show no dialog.
 */
#include "model/textures/ImporterTextureOpener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/core/FileHelper.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/World.h"
#include "engine/image/ImageEncoder.h"
#include "engine/image/Texture.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "engine/platform/ScriptedFileDialogs.h"
#include "model/SubjectActor.h"
#include "model/tiff/tests/TiffTestFiles.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

// A 3 x 2 image, each pixel its own colour, as RGBA rows top first.
const std::vector<uint8> RGBA = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 128,
                                 1,  2,  3,  255, 4,  5,  6,  0,   7,  8,  9,  255};

// Member order matters: Engine is declared first and so is destroyed last, after the opener and
// the dialog script that the tests use with it.
class ImporterTextureOpenerTest : public ::testing::Test {
 protected:
  // The ASSERTs stop the set-up before a null hub is used. The subject must be current before a
  // test opens anything, since the opener asks the hub for it on each call.
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>(ASubjectActor::StaticClass());
    Hub->SetCurrentSubject(Subject);
    Opener = std::make_shared<FImporterTextureOpener>(Hub);
    Hub->SetTextureOpener(Opener);
  }
  // Name may contain folders, as "maps/albedo.png" does, so the parents are created first. EXPECT
  // is used because a gtest ASSERT cannot leave a function that returns a value.
  FString Write(const FString& Name, std::span<const uint8> Bytes) {
    const FString Path = Dir / Name;
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    EXPECT_TRUE(FFileHelper::SaveArrayToFile(Bytes, Path));
    return Path;
  }
  FString WritePng(const FString& Name) {
    const TOptional<std::vector<uint8>> Png = FImageEncoder::EncodePNG({3, 2, EPngPixelLayout::RGBA8, RGBA});
    EXPECT_TRUE(Png.has_value());
    return Png ? Write(Name, *Png) : FString();
  }
  // Compares with RGBA after swapping red and blue, because textures hold BGRA: the first pixel
  // 10, 20, 30, 255 must be stored as 30, 20, 10, 255. A failed ASSERT here leaves only this
  // helper, and the calling test goes on.
  static void ExpectPixels(const UTexture2D* Texture) {
    ASSERT_NE(Texture, nullptr);
    EXPECT_EQ(Texture->GetSizeX(), 3);
    EXPECT_EQ(Texture->GetSizeY(), 2);
    ASSERT_FALSE(Texture->PlatformData.Mips.empty());
    const std::vector<uint8>& Bytes = Texture->PlatformData.Mips[0].BulkData;
    ASSERT_EQ(Bytes.size(), RGBA.size());
    for (std::size_t Pixel = 0; Pixel < 6; ++Pixel) {
      const std::size_t At = Pixel * 4;
      EXPECT_EQ(Bytes[At + 0], RGBA[At + 2]) << "blue of pixel " << Pixel;
      EXPECT_EQ(Bytes[At + 1], RGBA[At + 1]) << "green of pixel " << Pixel;
      EXPECT_EQ(Bytes[At + 2], RGBA[At + 0]) << "red of pixel " << Pixel;
      EXPECT_EQ(Bytes[At + 3], RGBA[At + 3]) << "alpha of pixel " << Pixel;
    }
  }

  kelvo::test::FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  ASubjectActor* Subject = nullptr;
  std::shared_ptr<FImporterTextureOpener> Opener;
  FTempDir Dir;
  FScriptedFileDialogs Script;
  // Built from Script, so it must stay declared after it; it is then destroyed first.
  FScopedFileDialogBackend UseScript{Script};
};

TEST_F(ImporterTextureOpenerTest, TheImageDialogChoosesTheFile) {
  Script.QueueCancel();
  EXPECT_EQ(Hub->OpenTexture(""), nullptr);
  // A cancelled dialog is recorded as a request too, which is how its title and filters can be
  // examined.
  ASSERT_EQ(Script.GetRequests().size(), 1u);
  const FScriptedFileDialogs::FRequest& Asked = Script.GetRequests().front();
  EXPECT_EQ(Asked.Kind, FScriptedFileDialogs::EKind::Open);
  EXPECT_EQ(Asked.Title, "Choose an Image File To Open");
  EXPECT_FALSE(Asked.bMultiple);
  // The file type string is made of description and pattern pairs split by bars, so its four parts
  // become two filters.
  ASSERT_EQ(Asked.Filters.size(), 2u);
  EXPECT_EQ(Asked.Filters[0].Description,
            "Image files (*.jpg; *.png; *.bmp; *.exr; *.hdr; *.tga; *.psd; *.gif; *.tif; *.tiff; *.ppm; *.pgm; *.pnm)");
  EXPECT_EQ(Asked.Filters[1], (FFileDialogFilter{"All files (*.*)", "*.*"}));

  const FString Png = WritePng("maps/albedo.png");
  Script.QueueAnswer({Png});
  UTexture2D* Texture = Hub->OpenTexture("");
  ExpectPixels(Texture);
  EXPECT_FALSE(Texture->SRGB);
  // The cache key is the full path of the file, the same string the dialog answered with.
  EXPECT_EQ(Subject->ImagePathToTextureMap.FindRef(Png), Texture);

  // A name that is given needs no dialog, and the cached texture comes back.
  EXPECT_EQ(Hub->OpenTexture(Png), Texture);
  // Still two, the cancelled dialog and the answered one: opening by name added none.
  EXPECT_EQ(Script.GetRequests().size(), 2u);

  // The content reaches it by name, as its graphs do.
  const std::optional<UTexture2D*> ByName = Hub->CallFunctionByName<UTexture2D*(FString)>("OpenTexture", Png);
  ASSERT_TRUE(ByName.has_value());
  EXPECT_EQ(*ByName, Texture);
}

// tests/data holds one 4 x 2 picture in each type, written by ImageMagick (the
// EXR by OpenEXR): whatever the dialog offers must open.
TEST_F(ImporterTextureOpenerTest, EveryTypeTheDialogOffersOpens) {
  // The dialog is opened and cancelled only to record its filters, so the extensions come from
  // what is really offered and not from a second list here.
  Script.QueueCancel();
  Hub->OpenTexture("");
  ASSERT_EQ(Script.GetRequests().size(), 1u);
  const FString Patterns = Script.GetRequests().front().Filters.at(0).Pattern;
  std::vector<FString> Extensions;
  // Takes what stands between "*." and the next semicolon. In "*.jpg; *.png" the first match is at
  // 0 and the semicolon at 5, so 5 - 0 - 2 = 3 characters from position 2 give "jpg". The last
  // pattern has no semicolon and runs to the end.
  for (std::size_t At = Patterns.find("*."); At != FString::npos; At = Patterns.find("*.", At + 2)) {
    const std::size_t End = Patterns.find(';', At);
    Extensions.push_back(Patterns.substr(At + 2, End == FString::npos ? FString::npos : End - At - 2));
  }
  // Without this a pattern that parsed to nothing would skip the loop and let the test pass.
  ASSERT_GE(Extensions.size(), 12u) << Patterns;
  for (const FString& Extension : Extensions) {
    const FString Path =
        (std::filesystem::path(KELVO_TEST_DATA_DIR) / "../../textures/tests/data" / ("picture." + Extension))
            .lexically_normal()
            .string();
    ASSERT_TRUE(std::filesystem::exists(Path)) << Extension;
    UTexture2D* Texture = Hub->OpenTexture(Path);
    ASSERT_NE(Texture, nullptr) << Extension;
    EXPECT_EQ(Texture->GetSizeX(), 4) << Extension;
    EXPECT_EQ(Texture->GetSizeY(), 2) << Extension;
    ASSERT_FALSE(Texture->PlatformData.Mips.empty()) << Extension;
    // The top left pixel is red in every one of them (grey in the greymap).
    const std::vector<uint8>& Bytes = Texture->PlatformData.Mips[0].BulkData;
    ASSERT_GE(Bytes.size(), 4u) << Extension;
    // A greymap has no red to look for; equal blue, green and red show that the grey was spread
    // over all three.
    if (Extension == "pgm") {
      EXPECT_EQ(Bytes[0], Bytes[2]) << Extension;
      EXPECT_EQ(Bytes[1], Bytes[2]) << Extension;
      continue;
    }
    // The bounds leave room for lossy types such as JPEG, which do not give back exact values.
    // Bytes are in BGRA order, so red is the third.
    EXPECT_LT(Bytes[0], 40) << Extension;
    EXPECT_LT(Bytes[1], 40) << Extension;
    EXPECT_GT(Bytes[2], 215) << Extension;
  }
  // Icons are no longer offered.
  EXPECT_EQ(Patterns.find("ico"), FString::npos);
}

TEST_F(ImporterTextureOpenerTest, TiffImagesOpenThroughTheImportersDecoder) {
  using namespace kelvo::test::tiff;
  std::vector<uint8> Rgb;
  // Drops each fourth byte, leaving 18 bytes of RGB for the six pixels.
  for (std::size_t At = 0; At < RGBA.size(); At += 4) Rgb.insert(Rgb.end(), {RGBA[At], RGBA[At + 1], RGBA[At + 2]});
  const FString Tiff = Write("maps/rough.tif", MakeTiff(false, BaselineFields(3, 2, 2, {8, 8, 8}), {Rgb}));
  UTexture2D* Texture = Hub->OpenTexture(Tiff);
  ASSERT_NE(Texture, nullptr);
  ASSERT_FALSE(Texture->PlatformData.Mips.empty());
  const std::vector<uint8>& Bytes = Texture->PlatformData.Mips[0].BulkData;
  ASSERT_EQ(Bytes.size(), 24u);
  // With no fourth sample in the file the decoder fills alpha with 255.
  EXPECT_EQ((std::vector<uint8>(Bytes.begin(), Bytes.begin() + 4)), (std::vector<uint8>{30, 20, 10, 255}));
}

TEST_F(ImporterTextureOpenerTest, WithoutASubjectEachCallMakesItsOwnTexture) {
  const FString Png = WritePng("a.png");
  Hub->SetCurrentSubject(nullptr);
  UTexture2D* First = Hub->OpenTexture(Png);
  UTexture2D* Second = Hub->OpenTexture(Png);
  ExpectPixels(First);
  ExpectPixels(Second);
  EXPECT_NE(First, Second);
  // Checked while the subject still exists, and after both opens, so neither texture slipped into
  // the cache of a subject that was not current.
  EXPECT_TRUE(Subject->ImagePathToTextureMap.IsEmpty());

  // A subject that is gone is no subject.
  Hub->SetCurrentSubject(Subject);
  // The hub was given this subject and is not told to drop it; the opener's own IsValid check must
  // turn it into no subject.
  Subject->Destroy();
  ExpectPixels(Hub->OpenTexture(Png));
}

// The header and the first pixel of tests/data/picture.tga.
std::vector<uint8> TargaCutShort() {
  std::ifstream In(std::filesystem::path(KELVO_TEST_DATA_DIR) / "../../textures/tests/data/picture.tga",
                   std::ios::binary);
  std::vector<uint8> Bytes(std::istreambuf_iterator<char>(In), {});
  // More than 21 bytes must be there, or the cut would remove nothing and the case would test a
  // whole file.
  EXPECT_GT(Bytes.size(), 21u);
  // The minimum keeps resize from growing a short read with zero bytes.
  Bytes.resize(std::min<std::size_t>(Bytes.size(), 21));
  return Bytes;
}

TEST_F(ImporterTextureOpenerTest, FilesThatHoldNoImageGiveNothingAndAreNotKept) {
  const TOptional<std::vector<uint8>> Png = FImageEncoder::EncodePNG({3, 2, EPngPixelLayout::RGBA8, RGBA});
  ASSERT_TRUE(Png.has_value());
  const std::vector<uint8> Truncated(Png->begin(), Png->begin() + std::ptrdiff_t(Png->size() / 2));
  const std::vector<uint8> Noise = kelvo::test::tiff::NoiseBytes(4096, 7);
  // The directory offset is 8, which is also the file's size, so there is no room for even the
  // entry count.
  const std::vector<uint8> TiffHeaderOnly = {'I', 'I', 42, 0, 8, 0, 0, 0};
  struct FCase {
    const char* Label;
    FString Path;
  };
  std::filesystem::create_directories(std::filesystem::path(Dir / "folder.png"));
  // Every file is written while this array is built, before the first one is opened.
  const FCase Cases[] = {
      {"missing", Dir / "none.png"},
      {"truncated PNG", Write("truncated.png", Truncated)},
      {"noise", Write("noise.png", Noise)},
      {"empty", Write("empty.png", std::vector<uint8>())},
      {"TIFF header only", Write("header.tif", TiffHeaderOnly)},
      {"Targa cut short", Write("cut.tga", TargaCutShort())},
      {"a folder", Dir / "folder.png"},
  };
  for (const FCase& Case : Cases) {
    EXPECT_EQ(Hub->OpenTexture(Case.Path), nullptr) << Case.Label;
    // Checked after each case, so a texture left in the cache is reported under the file that
    // caused it.
    EXPECT_TRUE(Subject->ImagePathToTextureMap.IsEmpty()) << Case.Label;
  }
  // A named file that fails must not fall back to asking the user.
  EXPECT_TRUE(Script.GetRequests().empty());

  // Once mended, the same file opens.
  const FString Mended = Write("truncated.png", *Png);
  // The path is the one that failed above, so a failure kept in the cache would show up here.
  ExpectPixels(Hub->OpenTexture(Mended));
}

TEST_F(ImporterTextureOpenerTest, AMissingFileIsNotLookedForInTheWorkingFolder) {
  const FString Png = WritePng("here.png");
  const std::filesystem::path Before = std::filesystem::current_path();
  // The working folder belongs to the whole process. It now holds a here.png, which a search by
  // bare file name would find for the missing "sub/here.png".
  std::filesystem::current_path(Dir.Get());
  UTexture2D* Elsewhere = Hub->OpenTexture(Dir / "sub/here.png");
  UTexture2D* Relative = Hub->OpenTexture("here.png");
  // Put back before the checks, once both opens are done; the relative name has to be resolved
  // while the folder is still changed.
  std::filesystem::current_path(Before);
  EXPECT_EQ(Elsewhere, nullptr);
  ExpectPixels(Relative);
}

TEST_F(ImporterTextureOpenerTest, NoDialogOnACloudMachineOrRenderNode) {
  FKelvoSubsystemTestAccess::SetCloudMachine(*Hub, true);
  EXPECT_EQ(Hub->OpenTexture(""), nullptr);
  // Cleared again so that the render node mark alone must hold back the second dialog.
  FKelvoSubsystemTestAccess::SetCloudMachine(*Hub, false);
  Hub->MarkCloudRenderNode();
  EXPECT_EQ(Hub->OpenTexture(""), nullptr);
  EXPECT_TRUE(Script.GetRequests().empty());
  // A named file still opens there.
  ExpectPixels(Hub->OpenTexture(WritePng("node.png")));
}

}  // namespace
