/*
 * Checks how a save dialog's start folder is remembered per purpose, and that opening an HDR file
 * or a missing path yields nothing. A scripted dialog stands in for the desktop: it keeps the
 * arguments of the last save request and returns a preset answer. Settings go to an ini file in a
 * temporary folder, so what one save call stores is read back by the next call and by the config
 * cache.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/DesktopServices.h"
#include "engine/core/ConfigCache.h"
#include "engine/gltf/tests/TestModel.h"
#include "session/utilities/KelvoFileUtilities.h"

namespace {

// A save dialog that records how it was asked and answers as told.
class FScriptedSaveDialog : public DesktopServices {
 public:
  bool ShowOpenFileDialog(const void*, const FString&, const FString&, const FString&, const FString&, uint32,
                          std::vector<FString>&) override {
    // Counted even though the answer is a cancel, so a test can tell whether the dialog was asked
    // at all.
    ++OpenCalls;
    return false;
  }
  bool ShowSaveFileDialog(const void*, const FString& Title, const FString& DefaultPath, const FString& DefaultFile,
                          const FString&, uint32, std::vector<FString>& Out) override {
    // The arguments are kept before the answer is looked at, so a cancelled request can be
    // examined too.
    LastTitle = Title;
    LastFolder = DefaultPath;
    LastFile = DefaultFile;
    // An empty answer plays the user's cancel: false, with nothing added to Out.
    if (Answer.empty()) return false;
    Out.push_back(Answer);
    return true;
  }
  FString GetUserTempDirectory() override { return "/tmp/"; }

  FString Answer, LastTitle, LastFolder, LastFile;
  int OpenCalls = 0;
};

TEST(KelvoFileUtilities, SaveFileNameRemembersItsFolderPerPurpose) {
  kelvo::gltf::test::FTempDir Dir;
  const FString Ini = Dir.File("User.ini");
  FScriptedSaveDialog Dialog;
  FString FileName = "untouched";

  // Cancelled: nothing written.
  EXPECT_FALSE(kelvo::files::GetSaveFileName(&Dialog, "Save", "PNG File|*.png", "Stills", "a.png", FileName, Ini));
  EXPECT_EQ(FileName, "untouched");
  EXPECT_EQ(Dialog.LastFolder, kelvo::files::UserDocumentsFolder());
  EXPECT_EQ(Dialog.LastFile, "a.png");

  Dialog.Answer = Dir.File("renders/b.png");
  ASSERT_TRUE(kelvo::files::GetSaveFileName(&Dialog, "Save", "PNG File|*.png", "Stills", "a.png", FileName, Ini));
  EXPECT_EQ(FileName, Dir.File("renders/b.png"));
  // This call passes the same key, so its start folder is the one that the call before stored:
  // "renders", without the file name.
  ASSERT_TRUE(kelvo::files::GetSaveFileName(&Dialog, "Save", "PNG File|*.png", "Stills", "", FileName, Ini));
  EXPECT_EQ(Dialog.LastFolder, Dir.File("renders"));

  // Without a key the documents folder is used and nothing is remembered.
  Dialog.Answer = Dir.File("other/c.png");
  ASSERT_TRUE(kelvo::files::GetSaveFileName(&Dialog, "Save", "", "", "", FileName, Ini));
  EXPECT_EQ(Dialog.LastFolder, kelvo::files::UserDocumentsFolder());
  // The choice in "other" was made without a key, so the entry for "Stills" must still name
  // "renders".
  FString Remembered;
  ASSERT_TRUE(GConfig()->GetString(kelvo::files::RememberedFoldersSection, "Stills", Remembered, Ini));
  EXPECT_EQ(Remembered, Dir.File("renders"));

  // Without desktop services there is nobody to ask, and the call fails even though a folder is
  // remembered.
  EXPECT_FALSE(kelvo::files::GetSaveFileName(nullptr, "Save", "", "Stills", "", FileName, Ini));
}

TEST(KelvoFileUtilities, OpenHdrNeverMakesATexture) {
  FScriptedSaveDialog Dialog;
  EXPECT_EQ(kelvo::files::OpenHDR(&Dialog, ""), nullptr);
  EXPECT_EQ(Dialog.OpenCalls, 1);
  // A path given by the caller skips the dialog, so the count stays at 1 from the call before.
  EXPECT_EQ(kelvo::files::OpenHDR(&Dialog, "/x/studio.hdr"), nullptr);
  EXPECT_EQ(Dialog.OpenCalls, 1);
}

TEST(KelvoFileUtilities, MissingFilesDoNotLaunch) {
  EXPECT_FALSE(kelvo::files::OpenFileInDefaultExternalApplication("/nonexistent/kelvo/file.png", "--flag; rm -rf /"));
  EXPECT_FALSE(kelvo::files::ExploreFolder("/nonexistent/kelvo/folder"));
}

}  // namespace
