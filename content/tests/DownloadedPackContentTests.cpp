// A content pack downloaded from the storage bucket (the local S3 server)
// mounts after the download: its scene and HDR rows join the hub's, and a
// still renders in its scene.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <unistd.h>

#include "cloud/storage/CloudPluginActions.h"
#include "cloud/storage/KelvoCloudSubsystem.h"
#include "cloud/paks/tests/PakTestSupport.h"
#include "content/KelvoContent.h"
#include "content/tests/ContentTestFixture.h"
#include "content/tests/StudioPackFiles.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/Pawn.h"
#include "engine/pak/PakPlatformFile.h"
#include "engine/s3/testing/S3ServerProcess.h"
#include "render/tests/RenderTestStill.h"
#include "session/InstallationSettings.h"

namespace {

namespace fs = std::filesystem;

// Follows packs from the bucket to the hub in separate steps: MakePack builds the bytes, the test
// puts them on the local S3 server, Download fetches them with the content's action, and MountPak
// makes their rows visible. The fixture redirects the project folder, the pack cache and the
// storage settings to temporary places, because these are process-wide. One test follows a good
// pack through to a rendered still. The other compares the hub's state before and after packs that
// must be refused.
constexpr const char* kContentBucket = "content";
// Packs are stored under this prefix but requested by bare file name: Download("DLCStudio.pak")
// has to find "dlc/2022.2_PAKS/General/DLCStudio.pak".
constexpr const char* kPackPrefix = "dlc/2022.2_PAKS/General/";

std::string ReadBytes(const fs::path& File) {
  // Binary mode, because a pack's bytes have to pass through unchanged on every platform.
  std::ifstream In(File, std::ios::binary);
  std::stringstream Bytes;
  Bytes << In.rdbuf();
  return Bytes.str();
}

class DownloadedPackContentTest : public kelvo::content::test::FContentTest {
 protected:
  DownloadedPackContentTest()
      : FContentTest("-CurrentScene=SceneHDR:HDR -CurrentHDR=SceneHDR:Studio", kelvo::content::GameModeClass()) {}

  void SetUp() override {
    FContentTest::SetUp();
    // An ASSERT in the base SetUp leaves only that function, so this one has to check for the
    // failure itself before using the hub.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(S3.IsRunning()) << S3.GetError();
    ::unsetenv(FInstallationSettings::SettingsFileVariable);
    ::setenv(FInstallationSettings::StorageContentBucketVariable, kContentBucket, 1);
    ::setenv(FInstallationSettings::StorageAccessKeyIdVariable, kelvo::test::FS3ServerProcess::AccessKeyId, 1);
    ::setenv(FInstallationSettings::StorageSecretAccessKeyVariable, S3.SecretKey().c_str(), 1);
    ::setenv(FInstallationSettings::StorageEndpointVariable, S3.Endpoint().c_str(), 1);
    // Remembered before the change so that TearDown can put it back.
    PreviousProjectDir = FPaths::ProjectDir();
    // Download appends "Content/Paks/" to this directory by plain concatenation, so it has to end
    // in a slash.
    FPaths::SetProjectDir(Project / "");
    FPakPlatformFile::Get().SetCacheFolder(Project / "Saved/PakCache");
    Cloud = Engine.GetLoop().GetGameInstance()->GetSubsystem<UKelvoCloudSubsystem>();
    ASSERT_NE(Cloud, nullptr);
    // A start sets the flag to false and a finish to true, so it describes the latest run, not an
    // earlier one.
    Hub->OnRenderJobsStartFinish.AddLambda([this](bool bStart) { bFinished = !bStart; });
    Hub->CompositeSettings();
    Engine.GetLoop().Tick();
  }
  // Mounted packs, mount points, the project directory and the environment belong to the process,
  // not to the fixture. Left in place, they would reach the next test; the refusal test, for one,
  // expects no pack to be mounted at all.
  void TearDown() override {
    for (const FString& Pak : FPakPlatformFile::Get().GetMountedPakFilenames()) FPakPlatformFile::Get().Unmount(Pak);
    FPackageName::UnregisterMountPoint("/DLCStudio/");
    FPaths::SetProjectDir(PreviousProjectDir);
    for (const char* Name :
         {FInstallationSettings::StorageContentBucketVariable, FInstallationSettings::StorageAccessKeyIdVariable,
          FInstallationSettings::StorageSecretAccessKeyVariable, FInstallationSettings::StorageEndpointVariable})
      ::unsetenv(Name);
  }

  // A pack as the content team would publish it, with the registry file
  // naming the root and listing its assets.
  FString MakePack(const FString& Root, const FString& Id) {
    // Root and Id are separate on purpose: Root names the folder and the "/Root/..." object paths,
    // while Id is handed on to the studio's own files. MakePack("SceneHDR", "Impostor") thus lists
    // "/SceneHDR/Maps/Studio.Studio" for a pack that calls itself Impostor.
    kelvo::test::FPakEntries Files = {
        {"PakManifest.json", R"({"MountPoint": "Plugins/"})"},
        {Root + "/AssetRegistry.bin",
         kelvo::test::MakeTestRegistry({{"/" + Root + "/PluginInfo.PluginInfo", "/Script/KELVO.PluginInfo"},
                                        {"/" + Root + "/Tables/SceneTable.SceneTable", "DataTable"},
                                        {"/" + Root + "/Tables/HDRITable.HDRITable", "DataTable"},
                                        {"/" + Root + "/Maps/Studio.Studio", "World"},
                                        {"/" + Root + "/HDRI/Grey.Grey", "TextureCube"}})}};
    for (auto& File : kelvo::content::test::StudioPackFiles(Root, Id)) Files.push_back(std::move(File));
    // The pack is written to a file named after Root and read back, so two packs with the same
    // Root share one file; the returned bytes are independent of it.
    return ReadBytes(kelvo::test::MakeTestPak(Sources.Get(), Root + ".pak", Files));
  }

  // Downloads the pack through the content's action; the local file, or empty.
  FString Download(const FString& Name) {
    bool bDone = false;
    bool bSucceeded = false;
    UPluginDownloadAsyncAction* Action =
        UPluginDownloadAsyncAction::DownloadCloudPlugin(Engine.GetLoop().GetGameInstance(), Name);
    // Both handlers are bound before Activate, so a completion during that call is not missed.
    // Success sets both flags and failure only bDone, which ends the wait in either case.
    Action->Success.AddLambda([&](FString) { bDone = bSucceeded = true; });
    Action->Failure.AddLambda([&](FString) { bDone = true; });
    Action->Activate();
    // Gives up after the fixture's time limit; bSucceeded is then still false and the result is
    // empty.
    TickUntil(bDone);
    EXPECT_TRUE(bSucceeded) << Name;
    const FString Local = FPaths::ProjectDir() + "Content/Paks/" + Name;
    // The reported success is not enough: the file also has to be where packs are expected, in the
    // project's Content/Paks.
    return bSucceeded && FPaths::FileExists(Local) ? Local : FString();
  }

  // Created with the same bucket name that SetUp puts into the storage settings.
  kelvo::test::FS3ServerProcess S3{kContentBucket};
  FTempDir Project;
  FTempDir Sources;
  FString PreviousProjectDir;
  UKelvoCloudSubsystem* Cloud = nullptr;
  bool bFinished = false;
};

TEST_F(DownloadedPackContentTest, ADownloadedPackMountsAndItsSceneRenders) {
  ASSERT_TRUE(S3.Put(kContentBucket, FString(kPackPrefix) + "DLCStudio.pak", MakePack("DLCStudio", "DLCStudio")));
  // Checked before the download, so that finding the row later proves the mount added it.
  EXPECT_FALSE(Hub->GetSceneRows().Contains("DLCStudio:Studio"));
  const FString Pak = Download("DLCStudio.pak");
  ASSERT_FALSE(Pak.empty());

  // Downloading alone does not add the rows; this call does, and the hub is asked right after it
  // without a tick in between.
  ASSERT_TRUE(Cloud->MountPak(Pak, ""));
  EXPECT_TRUE(Hub->GetPluginInfos().Contains("DLCStudio"));
  EXPECT_TRUE(Hub->GetSceneRows().Contains("DLCStudio:Studio"));
  EXPECT_TRUE(Hub->GetHDRIRows().Contains("DLCStudio:Grey"));
  EXPECT_TRUE(Hub->GetSceneRows().Contains("SceneHDR:HDR")) << "the base packs stay";

  kelvo::test::AddSubjectSquare(*Engine.GetWorld());
  APawn* Pawn = UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0);
  ASSERT_NE(Pawn, nullptr);
  Pawn->SetActorLocationAndRotation(FVector(0, 0, 0), FRotator(0, 0, 0));
  FRenderJob Job = kelvo::test::StillJob(Sources, "downloaded", false);
  Job.Settings.CurrentScene = FName("DLCStudio:Studio");
  Job.Settings.CurrentHDR = FName("DLCStudio:Grey");
  // Taken before the job starts, since rendering switches the hub to the job's scene for a while.
  const FString UserScene = Hub->GetCurrentSceneRowName().ToString();
  std::vector<FString> Scenes;
  // Records each change in order: the first entry shows the scene the job switched to, even though
  // the user's scene is back by the time the test looks.
  Hub->OnCurrentSceneChanged.AddLambda([&] { Scenes.push_back(Hub->GetCurrentSceneRowName().ToString()); });
  Hub->RenderJobs({Job});
  TickUntil(bFinished);
  ASSERT_TRUE(bFinished) << "the render never finished";
  ASSERT_FALSE(Scenes.empty());
  EXPECT_EQ(Scenes.front(), "DLCStudio:Studio") << "the job renders in the pack's scene";
  EXPECT_EQ(Hub->GetCurrentSceneRowName().ToString(), UserScene) << "the user's scene comes back";
  // Reads the file back from disk, so a job that reports its end without writing an image fails
  // here.
  const TOptional<FDecodedImage> Image = kelvo::test::ReadImage(*Job.OutputFile);
  ASSERT_TRUE(Image.has_value()) << "the still in the downloaded scene wrote no PNG";
  const kelvo::test::FPixel Centre = kelvo::test::PixelAt(*Image, 16, 12);
  // Adds up the three channels: 10, 10 and 11 make 31 and pass, 10, 10 and 10 do not. It separates
  // a lit subject from a near-black one without fixing an exact colour.
  EXPECT_GT(Centre.R + Centre.G + Centre.B, 30) << "the subject is lit by the pack's environment";
}

TEST_F(DownloadedPackContentTest, PacksThatCannotMountLeaveTheContentAsItWas) {
  // Built once as a valid pack; the truncated case is its first half, so its failure comes from
  // the missing rest alone.
  const std::string Good = MakePack("DLCStudio", "DLCStudio");
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"Truncated.pak", Good.substr(0, Good.size() / 2)},
      {"NotAPack.pak", "<html>not a pack</html>"},
      // A pack whose root is the application's own base content.
      {"Impostor.pak", MakePack("SceneHDR", "Impostor")},
  };
  // The level behind the base scene is noted first. A row replaced under the same name would still
  // satisfy Contains; only its level path would give it away.
  const FString BaseLevel = Hub->GetSceneRows().FindRef("SceneHDR:HDR").World.ToSoftObjectPath().ToString();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ASSERT_TRUE(S3.Put(kContentBucket, FString(kPackPrefix) + Case.Name, Case.Bytes));
    const FString Pak = Download(Case.Name);
    // Even the bad packs have to download completely: the contents are judged at mounting, not
    // during the transfer.
    ASSERT_FALSE(Pak.empty());
    EXPECT_FALSE(Cloud->MountPak(Pak, ""));
    // Checked after each case, which also means the next one starts with nothing mounted.
    EXPECT_TRUE(FPakPlatformFile::Get().GetMountedPakFilenames().empty());
    EXPECT_FALSE(Hub->GetPluginInfos().Contains("Impostor"));
    EXPECT_EQ(Hub->GetSceneRows().FindRef("SceneHDR:HDR").World.ToSoftObjectPath().ToString(), BaseLevel);
  }
}

}  // namespace
