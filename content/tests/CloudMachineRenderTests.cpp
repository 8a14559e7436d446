// A cloud machine's render goes to a fresh folder of the cloud module and is
// uploaded for the signed-in user at the end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "cloud/storage/KelvoCloudSubsystem.h"
#include "engine/core/Log.h"
#include "engine/framework/GameInstance.h"
#include "render/tests/RenderTestFixture.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

// The cloud download folder is shared by every process of the user and
// emptied whenever an engine starts: this test's process gets a temporary
// parent of its own before its engine starts.
struct FPrivateTempParent {
  FPrivateTempParent() {
    if (const char* Previous = std::getenv("TMPDIR")) PreviousTmpDir = Previous;
    std::string Pattern = (std::filesystem::temp_directory_path() / "kelvo-cloud-render-XXXXXX").string();
    if (::mkdtemp(Pattern.data())) Path = Pattern;
    if (!Path.empty()) ::setenv("TMPDIR", Path.c_str(), 1);
  }
  // Later tests of the process must not be pointed at a folder that is gone.
  ~FPrivateTempParent() {
    if (PreviousTmpDir) {
      ::setenv("TMPDIR", PreviousTmpDir->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::error_code Ignored;
    if (!Path.empty()) std::filesystem::remove_all(Path, Ignored);
  }
  std::string Path;
  std::optional<std::string> PreviousTmpDir;
};

class CloudMachineRenderTest : protected FPrivateTempParent, public kelvo::test::FRenderTestFixture {};

TEST_F(CloudMachineRenderTest, RendersGoToAFreshCloudFolderWhoseUploadIsAskedForAtTheEnd) {
  AddSubject();
  FKelvoSubsystemTestAccess::SetCloudMachine(*Hub, true);
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-cloud");
  FScopedLogCapture Capture;
  Hub->RenderJobs({Still("cloudy")});
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); }));
  auto* Cloud = Engine.GetWorld()->GetGameInstance()->GetSubsystem<UKelvoCloudSubsystem>();
  ASSERT_NE(Cloud, nullptr);
  const FString Folder = Cloud->GetLastRenderDirectory();
  ASSERT_FALSE(Folder.empty());
  EXPECT_TRUE(FPaths::FileExists(Folder + "/cloudy.png")) << Folder;
  EXPECT_FALSE(FPaths::FileExists(Dir / "cloudy.png")) << "the job's own folder is not used";
  bool bUploadAsked = false;
  for (const FLogLine& Line : Capture.GetLines())
    // Without storage settings the upload is asked for and says why it sends nothing.
    bUploadAsked =
        bUploadAsked || Line.Message.find("are not uploaded: the storage settings are not usable") != FString::npos;
  EXPECT_TRUE(bUploadAsked);
}

}  // namespace
