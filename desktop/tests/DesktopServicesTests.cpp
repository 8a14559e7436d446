/*
 * Tests the file dialog side of the desktop services: filter parsing, the extension added on save,
 * what reaches the dialog backend and what comes back to the caller. The fixture puts a scripted
 * backend in place of the real one, so a test queues answers, calls the service and then reads the
 * recorded request. The last test takes the owning module through shut-down, start-up and
 * unloading.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/FileDialogFilters.h"
#include "desktop/KDesktopPlatformModule.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/platform/HeadlessFileDialogs.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "engine/platform/PlatformProcess.h"
#include "engine/platform/ScriptedFileDialogs.h"
#include "engine/platform/UserTempDirectory.h"

using namespace kelvo::desktop;
using FPaths_ = std::vector<FString>;

namespace {

// Runs one test in another current folder.
class FScopedCurrentFolder {
 public:
  // Old is initialised before the body runs, so it holds the folder in force before the chdir; an
  // empty path made full is the current folder.
  explicit FScopedCurrentFolder(const FString& folder) : Old(FPaths::ConvertRelativePathToFull("")) {
    EXPECT_EQ(::chdir(folder.c_str()), 0);
  }
  ~FScopedCurrentFolder() { EXPECT_EQ(::chdir(Old.c_str()), 0); }
  FScopedCurrentFolder(const FScopedCurrentFolder&) = delete;
  FScopedCurrentFolder& operator=(const FScopedCurrentFolder&) = delete;

 private:
  FString Old;
};

// Members are built from top to bottom and destroyed in reverse, so Script exists for as long as
// UseScript refers to it.
struct DesktopServicesTest : ::testing::Test {
  FScriptedFileDialogs Script;
  FScopedFileDialogBackend UseScript{Script};
  DesktopServices* Services = KDesktopPlatformModule::GetDesktopServices();
  FTempDir Dir;

  void SetUp() override { ASSERT_NE(Services, nullptr); }
  // Call this only after a dialog was requested: back() needs a list that is not empty.
  const FScriptedFileDialogs::FRequest& LastRequest() const { return Script.GetRequests().back(); }
};

}  // namespace

TEST(FileDialogFilters, PiecesPairUpOrNotAtAll) {
  struct FCase {
    const char* FileTypes;
    std::vector<FFileDialogFilter> Expected;
  };
  // Empty pieces are dropped before pairing, so the trailing "||" adds no filter and
  // "Images||*.png;*.jpg" is still one pair. Three pieces cannot pair up, and then even the
  // complete "PNG File|*.png" is given up.
  const FCase cases[] = {
      {"H.264|*.mp4|MPEG|*.mpg||", {{"H.264", "*.mp4"}, {"MPEG", "*.mpg"}}},
      {"HDR files (*.hdr)|*.hdr|All files (*.*)|*.*", {{"HDR files (*.hdr)", "*.hdr"}, {"All files (*.*)", "*.*"}}},
      {"Images||*.png;*.jpg", {{"Images", "*.png;*.jpg"}}},
      {"PNG File|*.png|Lone description", {}},
      {"", {}},
      {"||", {}},
  };
  for (const FCase& c : cases) EXPECT_EQ(ParseFileDialogFilters(c.FileTypes), c.Expected) << c.FileTypes;
}

TEST(FileDialogFilters, ChosenFilterGivesAnUntypedExtension) {
  struct FCase {
    const char* Pattern;
    const char* Extension;
  };
  // The first non-empty pattern decides. ";;*.tif" passes over the empty pieces, but "*.*;*.png"
  // gives nothing, because a leading "*.*" is not passed over in favour of the next pattern. Text
  // before the last dot is ignored, so "shot*.exr" gives ".exr".
  const FCase extensions[] = {
      {"*.png", ".png"}, {"*.jpg;*.jpeg", ".jpg"}, {";;*.tif", ".tif"},   {"*.*", ""}, {"*.*;*.png", ""},
      {";;", ""},        {"raw", "raw"},           {"shot*.exr", ".exr"},
  };
  for (const FCase& c : extensions) EXPECT_EQ(GetFilterExtension(c.Pattern), c.Extension) << c.Pattern;

  const std::vector<FFileDialogFilter> filters = ParseFileDialogFilters("H.264|*.mp4|MPEG|*.mpg|Any|*.*|Raw|raw");
  struct FSave {
    const char* Typed;
    int32 FilterIndex;
    const char* Result;
  };
  // Indexes count from 0, so four filters allow 0 to 3; -1 and 4 leave the name alone, as does the
  // "*.*" at 2. Filter 3 is "raw" without a dot, which is supplied when the extension is added.
  // The dot in "/out.d" belongs to a folder and does not count as an extension of "movie".
  const FSave saves[] = {
      {"/out/movie", 0, "/out/movie.mp4"},     {"/out/movie", 1, "/out/movie.mpg"},
      {"/out/movie.mov", 0, "/out/movie.mov"}, {"/out/movie", 2, "/out/movie"},
      {"/out/movie", 3, "/out/movie.raw"},     {"/out/movie", -1, "/out/movie"},
      {"/out/movie", 4, "/out/movie"},         {"/out.d/movie", 0, "/out.d/movie.mp4"},
  };
  for (const FSave& s : saves)
    EXPECT_EQ(AddFilterExtension(s.Typed, filters, s.FilterIndex), s.Result) << s.Typed << " " << s.FilterIndex;
}

TEST_F(DesktopServicesTest, OpenDialogAppendsEveryChosenFileAsAFullPath) {
  Script.QueueAnswer({Dir / "a.glb", Dir / "b.gltf", Dir / "c.glb"});
  // The entry already in the list shows that results are appended and do not replace what the
  // caller had.
  std::vector<FString> chosen{"kept"};
  ASSERT_TRUE(Services->ShowOpenFileDialog(nullptr, "Open Model", Dir.Get(), "ignored.glb",
                                           "glTF|*.glb;*.gltf|All files (*.*)|*.*", EFileDialogFlags::Multiple,
                                           chosen));
  EXPECT_EQ(chosen, (FPaths_{"kept", Dir / "a.glb", Dir / "b.gltf", Dir / "c.glb"}));

  const auto& asked = LastRequest();
  EXPECT_EQ(asked.Kind, FScriptedFileDialogs::EKind::Open);
  EXPECT_EQ(asked.Title, "Open Model");
  EXPECT_EQ(asked.DefaultPath, Dir.Get());
  EXPECT_EQ(asked.DefaultFile, "");  // only the save dialog proposes a name
  EXPECT_TRUE(asked.bMultiple);
  EXPECT_EQ(asked.Filters, (std::vector<FFileDialogFilter>{{"glTF", "*.glb;*.gltf"}, {"All files (*.*)", "*.*"}}));

  // Without the flag one file can be chosen; a relative answer comes back full.
  Script.QueueAnswer({"models/one.glb", "models/two.glb"});
  chosen.clear();
  ASSERT_TRUE(Services->ShowOpenFileDialog(nullptr, "", "", "", "", 0, chosen));
  EXPECT_FALSE(LastRequest().bMultiple);
  EXPECT_EQ(chosen, FPaths_{FPaths::ConvertRelativePathToFull("models/one.glb")});
}

TEST_F(DesktopServicesTest, CancelLeavesTheListAsItWas) {
  std::vector<FString> chosen{"a", "b"};
  Script.QueueCancel();
  EXPECT_FALSE(Services->ShowOpenFileDialog(nullptr, "Open", "", "", "PNG File|*.png", 0, chosen));
  Script.QueueCancel();
  EXPECT_FALSE(Services->ShowSaveFileDialog(nullptr, "Save", "", "x.png", "PNG File|*.png", 0, chosen));
  // An answer without a file-system path counts as nothing chosen.
  Script.QueueAnswer({""});
  EXPECT_FALSE(Services->ShowSaveFileDialog(nullptr, "Save", "", "", "", 0, chosen));
  EXPECT_EQ(chosen, (FPaths_{"a", "b"}));

  // Without a display (or zenity) every dialog is cancelled.
  FHeadlessFileDialogs headless;
  // Takes over from the fixture's script for the rest of this test. It is declared after the
  // backend it refers to, so it is destroyed first.
  const FScopedFileDialogBackend useHeadless(headless);
  EXPECT_FALSE(Services->ShowOpenFileDialog(nullptr, "Open", "", "", "", 0, chosen));
  EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(DesktopServicesTest, SaveDialogProposesTheDefaultFileAndAddsTheFilterExtension) {
  ASSERT_EQ(::mkdir((Dir / "renders").c_str(), 0755), 0);
  std::vector<FString> chosen;
  // Index 1 is the MPEG filter, so ".mpg" is added although the proposed name ended in ".mp4": the
  // chosen filter decides, not the default file.
  Script.QueueAnswer({Dir / "renders/movie"}, 1);
  ASSERT_TRUE(Services->ShowSaveFileDialog(nullptr, "Save Movie", Dir / "renders", "old\\takes/movie.mp4",
                                           "H.264|*.mp4|MPEG|*.mpg||", 0, chosen));
  EXPECT_EQ(chosen, FPaths_{Dir / "renders/movie.mpg"});
  EXPECT_EQ(LastRequest().Kind, FScriptedFileDialogs::EKind::Save);
  // Both separators are recognised when the folders are cut off "old\takes/movie.mp4".
  EXPECT_EQ(LastRequest().DefaultFile, "movie.mp4");
  EXPECT_EQ(LastRequest().DefaultPath, Dir / "renders");
  EXPECT_EQ(LastRequest().Filters.size(), 2u);

  // A name typed with an extension keeps it; an unknown filter adds none.
  Script.QueueAnswer({Dir / "renders/movie.mov"}, 0);
  // Queued answers are handed out in order, one for each dialog: the first save below gets
  // "movie.mov", the second gets "clip".
  Script.QueueAnswer({Dir / "renders/clip"}, -1);
  chosen.clear();
  ASSERT_TRUE(Services->ShowSaveFileDialog(nullptr, "", "", "", "H.264|*.mp4", 0, chosen));
  ASSERT_TRUE(Services->ShowSaveFileDialog(nullptr, "", "", "", "H.264|*.mp4", 0, chosen));
  EXPECT_EQ(chosen, (FPaths_{Dir / "renders/movie.mov", Dir / "renders/clip"}));

  // A malformed filter list still opens the dialog, without filters.
  Script.QueueAnswer({Dir / "renders/still"}, 0);
  chosen.clear();
  ASSERT_TRUE(Services->ShowSaveFileDialog(nullptr, "", "", "", "PNG File|*.png|Lone", 0, chosen));
  EXPECT_TRUE(LastRequest().Filters.empty());
  EXPECT_EQ(chosen, FPaths_{Dir / "renders/still"});
}

TEST_F(DesktopServicesTest, DefaultPathIsMadeFullWithEitherSeparator) {
  ASSERT_EQ(::mkdir((Dir / "a").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((Dir / "a/b").c_str(), 0755), 0);
  // The relative paths below resolve against the temporary folder. This object ends with the test
  // body, before the fixture's Dir, so the process has left that folder by the time Dir is
  // destroyed.
  const FScopedCurrentFolder inDir(Dir.Get());
  std::vector<FString> chosen;
  for (const char* path : {"a/b", "a\\b", "./a/../a/b/"}) {
    // No answer is queued and the result is ignored, since the request is what counts here; the
    // list must still be empty at the end.
    Services->ShowOpenFileDialog(nullptr, "", path, "", "", 0, chosen);
    FString asked = LastRequest().DefaultPath;
    // A trailing slash may survive from "./a/../a/b/", so one is taken off before comparing.
    if (asked.ends_with('/')) asked.pop_back();
    EXPECT_EQ(asked, FPaths::ConvertRelativePathToFull(Dir / "a/b")) << path;
  }
  // A folder that does not exist is left to the dialog.
  Services->ShowOpenFileDialog(nullptr, "", "missing/folder", "", "", 0, chosen);
  EXPECT_EQ(LastRequest().DefaultPath, "");
  EXPECT_TRUE(chosen.empty());
}

TEST_F(DesktopServicesTest, UserTempDirectoryIsThePrivateFolder) {
  const FString temp = Services->GetUserTempDirectory();
  EXPECT_EQ(temp, FPlatformProcess::UserTempDir());
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '/');
  EXPECT_TRUE(FUserTempDirectory::IsPrivateFolder(temp));
}

TEST(KDesktopPlatformModule, LoadsByNameAndOwnsItsServices) {
  // Asking for the services loads the module if needed, which the check for a loaded module below
  // relies on.
  ASSERT_NE(KDesktopPlatformModule::GetDesktopServices(), nullptr);
  FModuleManager& modules = FModuleManager::Get();
  ASSERT_TRUE(modules.IsModuleLoaded("KDesktopPlatform"));
  // The lower-case spelling shows that module lookup ignores case.
  auto* module = modules.GetModulePtr<KDesktopPlatformModule>("kdesktopplatform");
  ASSERT_NE(module, nullptr);
  EXPECT_FALSE(module->IsGameModule());
  EXPECT_TRUE(module->SupportsDynamicReloading());
  EXPECT_TRUE(module->SupportsAutomaticShutdown());

  // Shut-down and start-up are called directly, so the module stays loaded while its services are
  // dropped and made again. Service pointers obtained earlier must not be used after this.
  module->ShutdownModule();
  EXPECT_EQ(module->GetServices(), nullptr);
  module->StartupModule();
  EXPECT_NE(module->GetServices(), nullptr);

  EXPECT_TRUE(modules.UnloadModule("KDesktopPlatform"));
  EXPECT_NE(KDesktopPlatformModule::GetDesktopServices(), nullptr);  // loaded again on request
}
