// An encrypted studio pack, sealed by kelvo-pack from a folder, mounts and
// renders its scene only once the content has registered its key: without
// it, or with another key, nothing of it reaches the hub.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "cloud/paks/PakLoaderLibrary.h"
#include "cloud/paks/tests/PakTestSupport.h"
#include "content/tests/ContentTestFixture.h"
#include "content/tests/StudioPackFiles.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/Pawn.h"
#include "engine/pak/PakEncryption.h"
#include "engine/pak/PakPlatformFile.h"
#include "render/tests/RenderTestStill.h"

// Seals a studio folder with the real pack tool, run as a child process, and then tries to mount
// the result with no key, a wrong key and the right key. SealStudio produces the pack and its key
// file; CallBool and RegisterKey go through the class's function table instead of calling C++
// directly. The registered keys are process-wide, so the fixture clears them before and after each
// test. A second test runs the tool alone, with arguments it has to refuse and one set it has to
// accept.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Used both to seal the pack and to register keys; this GUID is what links a pack to the key that
// opens it.
constexpr const char* kKeyGuid = "{0D1C2B3A-4F5E-6D7C-8B9A-A1B2C3D4E5F6}";

// Runs kelvo-pack; its exit code.
int RunPackTool(const std::vector<std::string>& Args) {
  // posix_spawn takes an array of writable char pointers ended by null. The pointers lead into
  // Tool and Copies, which therefore must not change or go away before the spawn.
  std::vector<char*> Argv;
  std::string Tool = KELVO_PACK_TOOL;
  Argv.push_back(Tool.data());
  std::vector<std::string> Copies = Args;
  for (std::string& Arg : Copies) Argv.push_back(Arg.data());
  Argv.push_back(nullptr);
  pid_t Child = 0;
  // posix_spawn returns an error number instead of setting errno, and unlike posix_spawnp it does
  // not search PATH, so the tool's full path is needed.
  if (::posix_spawn(&Child, Tool.c_str(), nullptr, nullptr, Argv.data(), environ) != 0) return -1;
  int Status = 0;
  if (::waitpid(Child, &Status, 0) != Child) return -1;
  // Exit codes lie between 0 and 255, so -1 stays distinct: the tool did not start, could not be
  // waited for or was ended by a signal.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

class EncryptedPackContentTest : public kelvo::content::test::FContentTest {
 protected:
  EncryptedPackContentTest()
      : FContentTest("-CurrentScene=SceneHDR:HDR -CurrentHDR=SceneHDR:Studio", kelvo::content::GameModeClass()) {}

  void SetUp() override {
    FContentTest::SetUp();
    if (HasFatalFailure()) return;
    PreviousProjectDir = FPaths::ProjectDir();
    FPaths::SetProjectDir(Project.Get());
    FPakPlatformFile::Get().SetCacheFolder(Project.Get() + "Saved/PakCache");
    // A key left by an earlier test of the process would let the first mount succeed, which is
    // expected to fail.
    FPakEncryptionKeys::Get().Reset();
    Hub->OnRenderJobsStartFinish.AddLambda([this](bool bStart) { bFinished = !bStart; });
    Hub->CompositeSettings();
    Engine.GetLoop().Tick();
  }
  // Packs are unmounted and the mount point removed while the temporary project still exists; it
  // is deleted later, with the fixture's members.
  void TearDown() override {
    for (const FString& Pak : FPakPlatformFile::Get().GetMountedPakFilenames()) FPakPlatformFile::Get().Unmount(Pak);
    FPackageName::UnregisterMountPoint("/VaultStudio/");
    FPakEncryptionKeys::Get().Reset();
    FPaths::SetProjectDir(PreviousProjectDir);
  }
  // The studio's folder sealed into <project>Content/Paks/VaultStudio.pak.
  FString SealStudio() {
    const fs::path Folder = fs::path(Sources.Get()) / "VaultStudio";
    for (const auto& [Path, Bytes] : kelvo::content::test::StudioPackFiles("VaultStudio", "VaultStudio")) {
      // An ofstream does not create missing folders, so each file's parent is made first.
      fs::create_directories((Folder / Path).parent_path());
      std::ofstream(Folder / Path, std::ios::binary) << Bytes;
    }
    const fs::path KeyFile = fs::path(Sources.Get()) / "vault.key";
    // The key file is text: the key in Base64 and a line end, which the tool has to accept.
    std::ofstream(KeyFile) << kelvo::test::Base64Of(kelvo::test::TestPakKey()) << "\n";
    const FString Pak = Project.Get() + "Content/Paks/VaultStudio.pak";
    fs::create_directories(fs::path(Pak).parent_path());
    // Not an ASSERT, since those need a function returning void; the caller checks that the file
    // exists instead.
    EXPECT_EQ(RunPackTool({"--key-guid", kKeyGuid, "--key-file", KeyFile.string(), Folder.string(), Pak}), 0);
    return Pak;
  }
  // As the content calls them: by name.
  bool CallBool(const char* Name, const FString& A) {
    // The first parameter stands for the object a function is called on and is null here, as for a
    // static function. An unknown name or a different signature gives no function, and so false.
    const auto* Function = UPakLoaderLibrary::StaticClass()->FindFunction<bool(UObject*, FString)>(Name);
    return Function && (*Function)(nullptr, A);
  }
  bool RegisterKey(const FString& Base64) {
    const auto* Function =
        UPakLoaderLibrary::StaticClass()->FindFunction<bool(UObject*, FString, FString)>("RegisterEncryptionKey");
    return Function && (*Function)(nullptr, kKeyGuid, Base64);
  }

  FTempDir Project;
  FTempDir Sources;
  FString PreviousProjectDir;
  bool bFinished = false;
};

TEST_F(EncryptedPackContentTest, TheSealedStudioRendersOnlyWithItsKey) {
  const FString Pak = SealStudio();
  ASSERT_TRUE(FPaths::FileExists(Pak));
  {
    // A false result alone could also mean the function was not found; the log line proves that
    // the mount was tried and stopped for want of the key.
    FScopedLogCapture Log;
    EXPECT_FALSE(CallBool("MountPakFileEasy", Pak));
    EXPECT_TRUE(Log.Contains("is encrypted with the key " + FString(kKeyGuid) + ", which is not registered"));
  }
  // Registering succeeds although the key is wrong: nothing compares it with a pack until one is
  // mounted.
  ASSERT_TRUE(RegisterKey(kelvo::test::Base64Of(kelvo::test::TestPakKey(3))));
  EXPECT_FALSE(CallBool("MountPakFileEasy", Pak)) << "another key opens nothing";
  EXPECT_FALSE(Hub->GetSceneRows().Contains("VaultStudio:Studio"));
  EXPECT_TRUE(FPakPlatformFile::Get().GetMountedPakFilenames().empty());

  // Same GUID as the wrong key before it, so this registration has to replace that one for the
  // mount to work.
  ASSERT_TRUE(RegisterKey(kelvo::test::Base64Of(kelvo::test::TestPakKey())));
  ASSERT_TRUE(CallBool("MountPakFileEasy", Pak));
  EXPECT_TRUE(Hub->GetPluginInfos().Contains("VaultStudio")) << "listed from the pack's registry";
  EXPECT_TRUE(Hub->GetSceneRows().Contains("VaultStudio:Studio"));
  EXPECT_TRUE(Hub->GetHDRIRows().Contains("VaultStudio:Grey"));

  kelvo::test::AddSubjectSquare(*Engine.GetWorld());
  APawn* Pawn = UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0);
  ASSERT_NE(Pawn, nullptr);
  Pawn->SetActorLocationAndRotation(FVector(0, 0, 0), FRotator(0, 0, 0));
  FRenderJob Job = kelvo::test::StillJob(Sources, "sealed", false);
  Job.Settings.CurrentScene = FName("VaultStudio:Studio");
  Job.Settings.CurrentHDR = FName("VaultStudio:Grey");
  std::vector<FString> Scenes;
  // Attached before the jobs start, so the switch to the sealed scene is the first entry.
  Hub->OnCurrentSceneChanged.AddLambda([&] { Scenes.push_back(Hub->GetCurrentSceneRowName().ToString()); });
  Hub->RenderJobs({Job});
  TickUntil(bFinished);
  ASSERT_TRUE(bFinished) << "the render never finished";
  ASSERT_FALSE(Scenes.empty());
  EXPECT_EQ(Scenes.front(), "VaultStudio:Studio") << "the job renders in the sealed pack's scene";
  const TOptional<FDecodedImage> Image = kelvo::test::ReadImage(*Job.OutputFile);
  ASSERT_TRUE(Image.has_value()) << "the still in the sealed scene wrote no PNG";
  const kelvo::test::FPixel Centre = kelvo::test::PixelAt(*Image, 16, 12);
  // The same brightness test as for a downloaded pack: a black pixel sums to 0 and fails, a dim
  // 20, 20, 20 sums to 60 and passes.
  EXPECT_GT(Centre.R + Centre.G + Centre.B, 30) << "the subject is lit by the pack's environment";
}

TEST_F(EncryptedPackContentTest, ThePackToolRefusesWhatItCannotSeal) {
  const fs::path Folder = fs::path(Sources.Get()) / "Loose";
  // The inner folder is the pack's root, the outer one only what the tool is pointed at; hence the
  // "Loose/" in front of the listed file.
  fs::create_directories(Folder / "Loose" / "Content");
  const fs::path ShortKey = fs::path(Sources.Get()) / "short.key";
  std::ofstream(ShortKey) << "c2hvcnQ=";
  const FString Out = Sources.Get() + "out.pak";
  EXPECT_NE(RunPackTool({"--key-guid", kKeyGuid, "--key-file", ShortKey.string(), Folder.string(), Out}), 0);
  EXPECT_NE(RunPackTool({"--key-guid", "not-a-guid", "--key-file", ShortKey.string(), Folder.string(), Out}), 0);
  // No key file is given here, so the tool must not fall back to writing an unencrypted pack.
  EXPECT_NE(RunPackTool({"--key-guid", kKeyGuid, Folder.string(), Out}), 0) << "a GUID without its key";
  EXPECT_NE(RunPackTool({(fs::path(Sources.Get()) / "Missing").string(), Out}), 0);
  // All the refused runs share this output path, so one check shows that none of them left a file
  // behind.
  EXPECT_FALSE(fs::exists(Out));
  // A plain pack from the same folder lists its registry.
  ASSERT_EQ(RunPackTool({Folder.string(), Out}), 0);
  // The test never wrote an AssetRegistry.bin, so the one entry listed was made by the tool; the
  // empty Content folder adds none.
  EXPECT_EQ(UPakLoaderLibrary::GetFilesInPak(Out, false), (std::vector<FString>{"Loose/AssetRegistry.bin"}));
}

}  // namespace
