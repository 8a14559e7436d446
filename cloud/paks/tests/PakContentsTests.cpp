// What the content reads out of packs and the project: typed assets, text
// files and the run-time log, none of it outside the project's folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "cloud/paks/PakLoaderLibrary.h"
#include "cloud/paks/PakRuntimeLog.h"
#include "cloud/paks/tests/PakTestSupport.h"
#include "engine/core/Paths.h"
#include "engine/framework/PackageName.h"
#include "engine/animation/AnimSequence.h"
#include "engine/animation/SkeletalMesh.h"
#include "engine/audio/SoundWave.h"
#include "engine/components/StaticMesh.h"
#include "engine/image/Material.h"
#include "engine/image/MaterialInstanceConstant.h"
#include "engine/image/Texture.h"
#include "engine/pak/PakPlatformFile.h"

namespace {

namespace fs = std::filesystem;

// A mono 16-bit WAV of `Frames` silent frames at 8 kHz.
std::string SilentWave(uint32 Frames) {
  // Builds the header by hand, so its sizes must agree with the samples. With 4000 frames there
  // are 8000 data bytes, and at 8000 frames a second that is the half second the sound test
  // expects.
  std::string Out;
  // Writes the lowest byte first, as RIFF demands, whatever the machine's own byte order:
  // Put(8000, 4) appends 40 1F 00 00 in hex.
  const auto Put = [&](uint32 Value, int Bytes) {
    for (int I = 0; I < Bytes; ++I) Out.push_back(static_cast<char>(Value >> (8 * I)));
  };
  Out += "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
  // and 8 for the data header make 36, plus two bytes a frame.
  Put(36 + Frames * 2, 4);
  Out += "WAVEfmt ";
  // In order: chunk size, PCM format, one channel, sample rate, bytes a second (8000 * 2), bytes a
  // frame, bits a sample.
  for (const auto& [Value, Bytes] :
       std::vector<std::pair<uint32, int>>{{16, 4}, {1, 2}, {1, 2}, {8000, 4}, {16000, 4}, {2, 2}, {16, 2}})
    Put(Value, Bytes);
  Out += "data";
  Put(Frames * 2, 4);
  Out.append(Frames * 2, '\0');
  return Out;
}

// One joint holding one triangle, and an animation that lifts it.
constexpr const char* kSkinnedTriangle = R"({"asset": {"version": "2.0"},
  "nodes": [{"name": "Body", "mesh": 0, "skin": 0}, {"name": "Root"}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}}]}],
  "skins": [{"joints": [1]}],
  "animations": [{"name": "Lift", "samplers": [{"input": 3, "output": 4}],
                  "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}]}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                {"bufferView": 1, "componentType": 5121, "count": 3, "type": "VEC4"},
                {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC4"},
                {"bufferView": 3, "componentType": 5126, "count": 2, "type": "SCALAR"},
                {"bufferView": 4, "componentType": 5126, "count": 2, "type": "VEC3"}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 12},
                  {"buffer": 0, "byteOffset": 48, "byteLength": 48}, {"buffer": 0, "byteOffset": 96, "byteLength": 8},
                  {"buffer": 0, "byteOffset": 104, "byteLength": 24}],
  "buffers": [{"byteLength": 128, "uri": "Skinned.bin"}]})";

// The order and sizes must match the bufferViews above: positions take 36 bytes, joint indices 12,
// weights 48, times 8 and translations 24, which is 128 in all. A change here moves every later
// byteOffset.
std::string SkinnedTriangleBin() {
  std::vector<float> Floats = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::string Out(reinterpret_cast<const char*>(Floats.data()), Floats.size() * 4);
  Out.append(12, '\0');  // every vertex follows joint 0
  // Each vertex has weight 1 on its first joint and 0 on the rest. Two keys at 0 and 1 seconds
  // move the joint from the origin to (0, 1, 0), hence the play length of 1.
  Floats = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, /*times*/ 0, 1, /*translations*/ 0, 0, 0, 0, 1, 0};
  Out.append(reinterpret_cast<const char*>(Floats.data()), Floats.size() * 4);
  return Out;
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// search in the tests.
std::string ReadAll(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// Gives each test a fresh project folder with a sibling named Outside, which stands for the rest
// of the disk. The project folder, mounts and log settings belong to the whole process, so
// TearDown has to undo them for the next test.
class PakContentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    Dir = fs::temp_directory_path() / ("kelvo-pak-contents-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "Project" / "Saved");
    fs::create_directories(Dir / "Outside");
    // Saved before the switch, since TearDown has to put it back.
    PreviousProjectDir = FPaths::ProjectDir();
    // The closing slash matters: the tests append file names straight to ProjectDir().
    FPaths::SetProjectDir((Dir / "Project").string() + "/");
    FPakPlatformFile::Get().SetCacheFolder(FPaths::ProjectSavedDir() + "PakCache/");
  }
  // Also runs after a failed ASSERT. The log is switched off and the packs are unmounted before
  // the folder holding their files is deleted.
  void TearDown() override {
    UPakLoaderLibrary::EnableRuntimeLog(false, "");
    // The list is returned by value, so unmounting inside the loop does not disturb the iteration.
    for (const FString& Pak : UPakLoaderLibrary::GetMountedPakFilenames()) UPakLoaderLibrary::UnmountPakFile(Pak);
    for (const char* Root : {"/Studio/", "/Taken/"}) FPackageName::UnregisterMountPoint(Root);
    FPaths::SetProjectDir(PreviousProjectDir);
    fs::remove_all(Dir);
  }
  // Packs are written to Dir, beside the project folder and not in it, so what is read from them
  // does not come through the project-folder rule.
  FString MakePak(const FString& Name, const kelvo::test::FPakEntries& Files) {
    return kelvo::test::MakeTestPak(Dir, Name, Files);
  }
  // The mount point goes in front of each entry, so the notes are found at
  // "Plugins/Studio/Content/Notes.txt", while assets load below the root "/Studio/". The PNG entry
  // is plain text: the texture test relies on loading not decoding it.
  FString StudioPak() {
    return MakePak(
        "Studio.pak",
        {{"PakManifest.json", R"({"MountPoint": "Plugins/"})"},
         {"Studio/AssetRegistry.bin", kelvo::test::MakeTestRegistry({{"/Studio/Materials/M_Red.M_Red", "Material"},
                                                                     {"/Studio/Textures/T_Dot.T_Dot", "Texture2D"}})},
         {"Studio/Content/Materials/M_Red.json", R"({"Class": "Material", "BlendMode": "Opaque"})"},
         {"Studio/Content/Textures/T_Dot.json", R"({"Class": "Texture2D", "Source": "T_Dot.png"})"},
         {"Studio/Content/Textures/T_Dot.png", "not decoded until used"},
         {"Studio/Content/Notes.txt", "studio notes"}});
  }
  fs::path Dir;
  FString PreviousProjectDir;
};

TEST_F(PakContentsTest, TypedLoadersReturnOnlyAssetsOfTheirClass) {
  ASSERT_TRUE(UPakLoaderLibrary::MountPakFileEasy(StudioPak()));
  UMaterial* Material = UPakLoaderLibrary::GetPakFileMaterial("/Studio/Materials/M_Red");
  ASSERT_NE(Material, nullptr);
  EXPECT_EQ(Material->GetName(), "M_Red");
  UTexture2D* Texture = UPakLoaderLibrary::GetPakFileTexture2D("/Studio/Textures/T_Dot");
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(Texture->GetName(), "T_Dot");
  // The assets exist and have just loaded, so null here can come only from the class check; the
  // missing name further down covers the other cause.
  EXPECT_EQ(UPakLoaderLibrary::GetPakFileMaterial("/Studio/Textures/T_Dot"), nullptr);
  EXPECT_EQ(UPakLoaderLibrary::GetPakFileTexture2D("/Studio/Materials/M_Red"), nullptr);
  EXPECT_EQ(UPakLoaderLibrary::GetPakFileMaterial("/Studio/Materials/M_Missing"), nullptr);
  // Compares pointers: the untyped loader must hand back the object already loaded, not a second
  // copy.
  EXPECT_EQ(UPakLoaderLibrary::GetPakFileObject("/Studio/Materials/M_Red"), Material);
  // Folders are named by the pack's mount point, not by the package root "/Studio/" that the
  // loaders take.
  EXPECT_TRUE(UPakLoaderLibrary::DoesPakDirectoryExist("Plugins/Studio/Content"));
  EXPECT_FALSE(UPakLoaderLibrary::DoesPakDirectoryExist("Plugins/Elsewhere"));
}

// One pack holds an asset for each loader in the table. Only M_Base is listed in its registry; the
// others must load all the same.
TEST_F(PakContentsTest, EveryTypedLoaderTakesOnlyItsOwnClass) {
  const FString Pak = MakePak(
      "Props.pak",
      {{"PakManifest.json", R"({"MountPoint": "Plugins/"})"},
       {"Props/AssetRegistry.bin", kelvo::test::MakeTestRegistry({{"/Props/M_Base.M_Base", "Material"}})},
       {"Props/Content/M_Base.json", R"({"Class": "Material", "ScalarParameters": {"Roughness": 0.5}})"},
       {"Props/Content/MI_Shiny.json",
        R"({"Class": "MaterialInstanceConstant", "Parent": "/Props/M_Base", "ScalarParameters": {"Roughness": 0.1}})"},
       {"Props/Content/SM_Tri.json",
        R"({"Class": "StaticMesh", "Vertices": [[0,0,0],[1,0,0],[0,1,0]], "Triangles": [0,1,2]})"},
       {"Props/Content/SK_Body.json", R"({"Class": "SkeletalMesh", "Source": "Skinned.gltf"})"},
       {"Props/Content/A_Lift.json", R"({"Class": "AnimSequence", "Source": "Skinned.gltf", "Animation": "Lift"})"},
       {"Props/Content/S_Hush.json", R"({"Class": "SoundWave", "Source": "Hush.wav"})"},
       {"Props/Content/Skinned.gltf", kSkinnedTriangle},
       {"Props/Content/Skinned.bin", SkinnedTriangleBin()},
       {"Props/Content/Hush.wav", SilentWave(4000)}});
  ASSERT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Pak));
  using FLoader = UObject* (*)(FString);
  // Lambdas without captures convert to plain function pointers, and each widens its loader's
  // return type to UObject*, so that one table can hold them all.
  const struct {
    const char* Function;
    FLoader Load;
    const char* Own;
  } Loaders[] = {
      {"GetPakFileMaterial", [](FString F) -> UObject* { return UPakLoaderLibrary::GetPakFileMaterial(F); },
       "/Props/M_Base"},
      {"GetPakFileMaterialInstanceConstant",
       [](FString F) -> UObject* { return UPakLoaderLibrary::GetPakFileMaterialInstanceConstant(F); },
       "/Props/MI_Shiny"},
      {"GetPakFileStaticMesh", [](FString F) -> UObject* { return UPakLoaderLibrary::GetPakFileStaticMesh(F); },
       "/Props/SM_Tri"},
      {"GetPakFileSkeletalMesh", [](FString F) -> UObject* { return UPakLoaderLibrary::GetPakFileSkeletalMesh(F); },
       "/Props/SK_Body"},
      {"GetPakFileAnimSequence", [](FString F) -> UObject* { return UPakLoaderLibrary::GetPakFileAnimSequence(F); },
       "/Props/A_Lift"},
      {"GetPakFileSound", [](FString F) -> UObject* { return UPakLoaderLibrary::GetPakFileSound(F); }, "/Props/S_Hush"},
  };
  for (const auto& Loader : Loaders) {
    SCOPED_TRACE(Loader.Function);
    UObject* Own = Loader.Load(Loader.Own);
    ASSERT_NE(Own, nullptr);
    EXPECT_EQ(UPakLoaderLibrary::GetPakFileObject(Loader.Own), Own);
    // Tries each loader on the assets of the other five, 30 pairs in all. This includes a material
    // against a material instance, which must not pass for each other.
    for (const auto& Other : Loaders) {
      if (&Other != &Loader) {
        EXPECT_EQ(Loader.Load(Other.Own), nullptr) << Other.Own;
      }
    }
    EXPECT_EQ(Loader.Load("/Props/Missing"), nullptr);
  }
  // What each holds came from its file.
  float Roughness = 0;
  ASSERT_TRUE(UPakLoaderLibrary::GetPakFileMaterialInstanceConstant("/Props/MI_Shiny")
                  ->GetScalarParameterValue("Roughness", Roughness));
  // The parent sets 0.5, so 0.1 shows that the instance's own value is used.
  EXPECT_FLOAT_EQ(Roughness, 0.1f);
  EXPECT_EQ(UPakLoaderLibrary::GetPakFileMaterialInstanceConstant("/Props/MI_Shiny")->GetBaseMaterial(),
            UPakLoaderLibrary::GetPakFileMaterial("/Props/M_Base"));
  EXPECT_EQ(UPakLoaderLibrary::GetPakFileStaticMesh("/Props/SM_Tri")->Triangles.size(), 3u);
  // The skin lists node 1, "Root", as its only joint; the mesh node "Body" must not become a bone.
  EXPECT_EQ(UPakLoaderLibrary::GetPakFileSkeletalMesh("/Props/SK_Body")->RefSkeleton.Bones[0].Name, FName("Root"));
  EXPECT_FLOAT_EQ(UPakLoaderLibrary::GetPakFileAnimSequence("/Props/A_Lift")->GetPlayLength(), 1.0f);
  EXPECT_FLOAT_EQ(UPakLoaderLibrary::GetPakFileSound("/Props/S_Hush")->GetDuration(), 0.5f);
}

// The paths are tried in the forms that could lead out of the project: absolute, with "..",
// through a symbolic link, and starting inside a pack's folder.
TEST_F(PakContentsTest, TextIsReadFromMountedPacksAndTheProjectOnly) {
  // The plain mount is enough here, since text is found by mount path and needs no content root.
  ASSERT_TRUE(UPakLoaderLibrary::MountPakFile(StudioPak(), ""));
  std::ofstream(Dir / "Project" / "Readme.txt") << "project text";
  std::ofstream(Dir / "Outside" / "Secret.txt") << "outside";
  // The link itself lies in the project and only its target does not, so a check on the path's
  // text alone would let it through.
  fs::create_symlink(Dir / "Outside" / "Secret.txt", Dir / "Project" / "Link.txt");
  const FString Project = FPaths::ProjectDir();
  const struct {
    FString File;
    bool bRead;
    FString Text;
  } Cases[] = {
      {"Plugins/Studio/Content/Notes.txt", true, "studio notes"},
      {Project + "Readme.txt", true, "project text"},
      {(Dir / "Outside" / "Secret.txt").string(), false, ""},
      {Project + "../Outside/Secret.txt", false, ""},
      {Project + "Link.txt", false, ""},
      {"Plugins/Studio/Content/../../../../Outside/Secret.txt", false, ""},
      {Project + "Missing.txt", false, ""},
      {"", false, ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.File);
    FString Text = "unchanged";
    EXPECT_EQ(UPakLoaderLibrary::GetPakFileText(Case.File, Text), Case.bRead);
    // For a refused file just the return value is checked; the test does not fix what the output
    // then holds.
    if (Case.bRead) {
      EXPECT_EQ(Text, Case.Text);
    }
  }
}

TEST_F(PakContentsTest, TheRuntimeLogIsWrittenInsideTheProjectOnly) {
  // The fixture makes Saved but not Logs, so the first write also has to create the folder.
  const fs::path Inside = Dir / "Project" / "Saved" / "Logs" / "Paks.log";
  const fs::path Outside = Dir / "Outside" / "Paks.log";
  // Here a folder is the link, so the log file's path looks inside the project although the file
  // would land in Outside.
  fs::create_symlink(Dir / "Outside", Dir / "Project" / "Escape");
  const fs::path ThroughLink = Dir / "Project" / "Escape" / "Linked.log";

  UPakLoaderLibrary::EnableRuntimeLog(true, Inside.string());
  UPakLoaderLibrary::RuntimeLog("first line");
  // A failed mount must add its own line to the same log, after the one written by hand.
  EXPECT_FALSE(UPakLoaderLibrary::MountPakFileEasy((Dir / "NotThere.pak").string()));
  const std::string Logged = ReadAll(Inside);
  EXPECT_NE(Logged.find("] Log: first line\n"), std::string::npos) << Logged;
  EXPECT_NE(Logged.find("] Error: Pak file not valid: " + (Dir / "NotThere.pak").string() + "\n"), std::string::npos)
      << Logged;
  EXPECT_EQ(Logged.front(), '[');

  for (const fs::path& Elsewhere : {Outside, ThroughLink}) {
    SCOPED_TRACE(Elsewhere.string());
    UPakLoaderLibrary::EnableRuntimeLog(true, Elsewhere.string());
    UPakLoaderLibrary::RuntimeLog("must not appear");
    EXPECT_FALSE(fs::exists(Elsewhere));
  }
  // Looks at the real target as well, without going through the link.
  EXPECT_FALSE(fs::exists(Dir / "Outside" / "Linked.log"));

  // Switched off, the path is replaced all the same and nothing is written.
  const fs::path Later = Dir / "Project" / "Saved" / "Later.log";
  UPakLoaderLibrary::EnableRuntimeLog(false, Later.string());
  UPakLoaderLibrary::RuntimeLog("off");
  EXPECT_FALSE(fs::exists(Later));
  // Enabled but without a path, the log has nowhere to write. The comparison below shows that it
  // did not fall back to the first file.
  UPakLoaderLibrary::EnableRuntimeLog(true, "");
  UPakLoaderLibrary::RuntimeLog("nowhere");
  EXPECT_EQ(ReadAll(Inside), Logged);
}

// Covers two failures of the easy mount that come after the pack has been read; the invalid pack
// is covered by the log test above.
TEST_F(PakContentsTest, EasyMountFailuresSayWhyInTheRuntimeLog) {
  const fs::path Log = Dir / "Project" / "Saved" / "Paks.log";
  UPakLoaderLibrary::EnableRuntimeLog(true, Log.string());
  // Has a Content folder but no AssetRegistry.bin, so no root can be worked out.
  const FString Bare =
      MakePak("Bare.pak", {{"PakManifest.json", R"({"MountPoint": ""})"}, {"Bare/Content/a.json", "{}"}});
  EXPECT_FALSE(UPakLoaderLibrary::MountPakFileEasy(Bare));
  // A root that the application's own content holds is not taken over by a pack.
  fs::create_directories(Dir / "Outside" / "Taken");
  // The root is registered before the mount and belongs to a folder on the disk; TearDown removes
  // it again.
  ASSERT_TRUE(FPackageName::RegisterMountPoint("/Taken/", (Dir / "Outside" / "Taken").string()));
  const FString Taker = MakePak("Taker.pak", {{"PakManifest.json", R"({"MountPoint": ""})"},
                                              {"Taken/AssetRegistry.bin", "r"},
                                              {"Taken/Content/a.json", "{}"}});
  EXPECT_FALSE(UPakLoaderLibrary::MountPakFileEasy(Taker));
  // A failed easy mount must leave nothing behind: neither pack may stay mounted.
  EXPECT_TRUE(UPakLoaderLibrary::GetMountedPakFilenames().empty());
  const std::string Logged = ReadAll(Log);
  EXPECT_NE(Logged.find("Error: Unable to automatically detect root and content path for pak file " + Bare),
            std::string::npos)
      << Logged;
  EXPECT_NE(Logged.find("Error: Mounting of pak file failed " + Taker), std::string::npos) << Logged;
}

// Levels are passed as plain numbers, so values outside ELogLevel can be tried: 4 and -1 lie just
// past each end and give an empty word.
TEST(PakRuntimeLogTest, LevelsHaveTheirWords) {
  const std::pair<int, const char*> Cases[] = {{0, "Verbose"}, {1, "Log"}, {2, "Warning"},
                                               {3, "Error"},   {4, ""},    {-1, ""}};
  for (const auto& [Level, Word] : Cases) EXPECT_EQ(kelvo::paks::LogLevelWord(Level), Word) << Level;
  // The time is passed in as text, which makes the whole line predictable, including its closing
  // newline.
  EXPECT_EQ(kelvo::paks::FormatRuntimeLogLine("2024.05.01-10.20.30", 2, "careful"),
            "[2024.05.01-10.20.30] Warning: careful\n");
}

}  // namespace
