/*
 * Follows one job package from the hub to the render service and back out of the zip. The test
 * lets the hub write the package, zips its folder, submits the zip to the test service and then
 * unpacks the same zip to compare its API.json with the hub's file. Zipping and unzipping report
 * through delegates, so the test ticks the engine until a shared flag changes. The order matters:
 * the service must be told which zip to expect before the submission starts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "cloud/render/tests/RenderTestSupport.h"
#include "cloud/zip/Unzipper.h"
#include "cloud/zip/ZipDirectoryProxy.h"
#include "engine/core/Paths.h"
#include "session/services/KelvoSubject.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

using kelvo::test::FRenderEvent;
using nlohmann::json;

// The subject as the hub sees it: an object with a model file and nothing else.
class UModelOnlySubject : public UObject, public IKelvoSubject {
  KELVO_CLASS(UModelOnlySubject, UObject)

 public:
  FString ModelFile;
  // There is no actor behind this subject; the hub gets a null pointer here and has only the
  // model's file name to work with.
  ASubjectActor* AsSubjectActor() override { return nullptr; }
  FString GetModelFileName() const override { return ModelFile; }
  FString ImportScene(FString FileName, bool) override { return FileName; }
  bool GetIsSmartOrigin() const override { return false; }
  void SetRunningCloudMachine(bool) override {}
};
KELVO_IMPLEMENT_CLASS(UModelOnlySubject, "ModelOnlySubject", "/Script/KELVOTests")

std::string ReadText(const std::filesystem::path& Path) {
  // Binary mode keeps line ends as they are, so two files compare equal only when their bytes do.
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

class CloudJobSubmissionTest : public kelvo::test::RenderServiceTestBase {
 protected:
  // Ticks the engine until Done holds (a hang guard, not a timing check).
  template <class F>
  bool TickUntil(F Done) {
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Done() && std::chrono::steady_clock::now() < GiveUp) {
      Engine->GetLoop().Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more after the loop, so the result tells whether the condition was met and not
    // merely that the time ran out.
    return Done();
  }
};

TEST_F(CloudJobSubmissionTest, TheHubsJobPackageZippedReachesTheServiceWhole) {
  // The subject, company, scene row and HDR row are set before the package is created, since
  // CreateApiJsonFile is given only the list of jobs.
  UModelOnlySubject* Subject = NewObject<UModelOnlySubject>(Hub);
  Subject->ModelFile = (TempDir() / "models" / "Vase.gltf").string();
  Hub->SetCurrentSubject(Subject);
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserCompany("Acme");
  FKelvoSubsystemTestAccess::SetCurrentSceneRowName(*Hub, FName("SceneHDR:HDR"));
  FKelvoSubsystemTestAccess::SetCurrentHdrRowID(*Hub, FName("SceneHDR:Studio"));
  FRenderJob Movie;
  Movie.Name = "turntable";
  Movie.Type = ERenderJobTypeEnum::RT_MOVIE;
  Movie.OutputFile = FString("Renders/Vase.mp4");
  const FString Package = Hub->CreateApiJsonFile({Movie});
  ASSERT_FALSE(Package.empty());

  // As the content does it: the package's folder zipped beside it with ZipIt.
  const std::filesystem::path Folder = FPaths::GetPath(Package);
  const FString Zip = Folder.string() + ".zip";
  // 0 means pending, 1 done and -1 failed. The flag is shared and captured by value because a
  // failed ASSERT leaves the test early, and a callback that runs later must not write to a dead
  // local.
  auto Zipped = std::make_shared<int>(0);
  UZipDirectoryProxy* ZipAction = UZipDirectoryProxy::ZipDirectory(
      Folder.string(), Zip, "", EZipCreationFlag::Overwrite, EZipCompressLevel::Level6);
  ZipAction->OnDirectoryZipped.AddLambda([Zipped](FString, FString, int64, int64) { *Zipped = 1; });
  ZipAction->OnError.AddLambda([Zipped](FString, FString, int64, int64) { *Zipped = -1; });
  ZipAction->Activate();
  ASSERT_TRUE(TickUntil([&] { return *Zipped != 0; }));
  ASSERT_EQ(*Zipped, 1) << "the package folder was not zipped";

  ASSERT_TRUE(Service.Expect(Zip));
  const std::vector<FRenderEvent> Events = Submit(Zip);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.back().Event, "success");
  EXPECT_EQ(Events.back().Zip, Zip);
  const json Jobs = Service.Jobs();
  ASSERT_EQ(Jobs.size(), 1u);
  EXPECT_EQ(Jobs[0]["filename"], FPaths::GetCleanFilename(Zip));
  EXPECT_EQ(Jobs[0]["matched"], true) << "the service joined the very zip";
  EXPECT_EQ(Jobs[0]["released"], true);
  for (const json& Request : Service.Requests()) {
    // The first request of the chain has no body and so no message; the forms after it must all
    // name the signed-in user.
    if (Request.contains("message")) {
      EXPECT_EQ(Request["message"]["uid"], "uid-ada-91");
    }
  }

  // What was sent holds the hub's package.
  const std::filesystem::path Unpacked = TempDir() / "unpacked";
  UUnzipper* Unzipper = UUnzipper::CreateUnzipper();
  Unzipper->SetArchive(Zip);
  auto Unzipped = std::make_shared<int>(0);
  Unzipper->OnFilesUnzippedNative.AddLambda([Unzipped](bool bSuccess, int64) { *Unzipped = bSuccess ? 1 : -1; });
  Unzipper->UnzipAllAsync(Unpacked.string(), "", true);
  ASSERT_TRUE(TickUntil([&] { return *Unzipped != 0; }));
  ASSERT_EQ(*Unzipped, 1) << Unzipper->GetLastError();
  const std::filesystem::path Json = Unpacked / "API.json";
  ASSERT_TRUE(std::filesystem::exists(Json));
  EXPECT_EQ(ReadText(Json), ReadText(Package));
  // With exceptions off, text that is not JSON gives a discarded value, which fails the is_object
  // check below instead of throwing.
  const json Sent = json::parse(ReadText(Json), nullptr, false);
  ASSERT_TRUE(Sent.is_object());
  EXPECT_EQ(Sent["uid"], "uid-ada-91");
  EXPECT_EQ(Sent["Company"], "Acme");
  ASSERT_EQ(Sent["Renderings"].size(), 1u);
  // Takes the test's own subject off the hub before the fixture is torn down.
  Hub->SetCurrentSubject(nullptr);
}

}  // namespace
