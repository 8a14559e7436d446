/*
 * Runs the hub's file, time code and screenshot functions on a started engine, some through a call
 * by name and some directly. The fixture starts the engine, fetches the hub and redirects file
 * dialogs to a script, whose recorded requests show what the user would have been asked. Answers
 * must be queued before the call that opens a dialog. Unlike a direct test of the utilities, these
 * calls pass no ini file, so remembered folders land in the user's game settings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/core/ConfigCache.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/Viewport.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "engine/platform/ScriptedFileDialogs.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/utilities/KelvoFileUtilities.h"

namespace {

// The hub's utilities as the content reaches them: by name, on a running engine.
class KelvoHubFileFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use Hub without
    // checking it again.
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
  }

  kelvo::test::FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  FScriptedFileDialogs Script;
  FScopedFileDialogBackend UseScript{Script};
  FTempDir Dir;
};

TEST_F(KelvoHubFileFunctions, TimeCodesByName) {
  const auto ToSMPTE = [this](float Seconds, int32 Rate) {
    // An empty string is a valid result for a rate of 0, so a function that is not found gets a
    // text of its own.
    return Hub->CallFunctionByName<FString(float, int32)>("SecondsToSMPTE", Seconds, Rate).value_or("not found");
  };
  EXPECT_EQ(ToSMPTE(3725.5f, 30), "01:02:05:15");
  // 0.9995 s * 30 is 29.985 frames. The fraction is dropped, giving 29; rounding up would produce
  // a frame 30 that does not exist at this rate.
  EXPECT_EQ(ToSMPTE(3599.9995f, 30), "59:59:29");
  EXPECT_EQ(ToSMPTE(5.5f, 0), "");
  // Of five fields the last four count: 00:01:02:03 is 62 s plus 3 / 30, so 62.1. The leading 09
  // is ignored.
  const std::optional<float> Seconds =
      Hub->CallFunctionByName<float(FString, int32)>("SMPTEToSeconds", FString("09:00:01:02:03"), int32(30));
  ASSERT_TRUE(Seconds.has_value());
  EXPECT_NEAR(*Seconds, 62.1f, 1e-4);
  EXPECT_EQ(UKelvoSubsystem::SMPTEToSeconds("01:00:00:00", -1), 0.0f);
}

TEST_F(KelvoHubFileFunctions, SaveFileNamesRememberTheirFolderInTheUsersSettings) {
  // The folder has to exist, because the last check expects the dialog to start in it.
  std::filesystem::create_directories(std::filesystem::path(Dir / "stills"));
  Script.QueueAnswer({Dir / "stills/a.png"});
  FString Chosen;
  const std::optional<bool> Result = Hub->CallFunctionByName<bool(FString, FString, FString, FString, FString&)>(
      "GetSaveFileName", FString("Save Still"), FString("PNG File|*.png"), FString("Stills"), FString("a.png"), Chosen);
  // A function that is not found and a refused choice both end up as false here.
  ASSERT_TRUE(Result.value_or(false));
  EXPECT_EQ(Chosen, Dir / "stills/a.png");
  ASSERT_EQ(Script.GetRequests().size(), 1u);
  EXPECT_EQ(Script.GetRequests()[0].Kind, FScriptedFileDialogs::EKind::Save);
  EXPECT_EQ(Script.GetRequests()[0].Title, "Save Still");
  EXPECT_EQ(Script.GetRequests()[0].DefaultFile, "a.png");
  FString Remembered;
  ASSERT_TRUE(
      GConfig()->GetString(kelvo::files::RememberedFoldersSection, "Stills", Remembered, GGameUserSettingsIni()));
  EXPECT_EQ(Remembered, Dir / "stills");

  // A cancel must leave the caller's string alone, yet the dialog still starts in the folder
  // stored by the call by name.
  Script.QueueCancel();
  Chosen = "kept";
  EXPECT_FALSE(UKelvoSubsystem::GetSaveFileName("Save Still", "PNG File|*.png", "Stills", "", Chosen));
  EXPECT_EQ(Chosen, "kept");
  EXPECT_EQ(Script.GetRequests().back().DefaultPath, Dir / "stills");
}

TEST_F(KelvoHubFileFunctions, TheHdrChooserMakesNoTexture) {
  // A file is really chosen, so the null result cannot be put down to a cancel.
  Script.QueueAnswer({Dir / "studio.hdr"});
  EXPECT_EQ(Hub->OpenHDR(""), nullptr);
  ASSERT_EQ(Script.GetRequests().size(), 1u);
  EXPECT_EQ(Script.GetRequests()[0].Title, "Choose an HDR File To Open");
  ASSERT_EQ(Script.GetRequests()[0].Filters.size(), 2u);
  EXPECT_EQ(Script.GetRequests()[0].Filters[0], (FFileDialogFilter{"HDR files (*.hdr)", "*.hdr"}));
  EXPECT_EQ(Hub->OpenHDR(Dir / "studio.hdr"), nullptr);
  EXPECT_EQ(Script.GetRequests().size(), 1u);
}

TEST_F(KelvoHubFileFunctions, NothingIsLaunchedForPathsThatAreNotThere) {
  // Names a shell would act on reach xdg-open, if at all, as one argument.
  Hub->OpenFileInDefaultExternalApplication(Dir / "missing; touch pwned.png", "--flag $(id)");
  UKelvoSubsystem::ExploreFolder(Dir / "missing`id`/folder");
  // The path is relative because a shell would have run the touch in the current folder.
  EXPECT_FALSE(std::filesystem::exists("pwned.png"));
  // The calls above are direct C++ calls; these checks show that the content can find both
  // functions by name as well.
  EXPECT_TRUE(Hub->ImplementsFunction("OpenFileInDefaultExternalApplication"));
  EXPECT_TRUE(Hub->ImplementsFunction("ExploreFolder"));
}

TEST_F(KelvoHubFileFunctions, AScreenshotNeedsTheApplicationsViewportClient) {
  UGameViewportClient* Client = GEngine() ? GEngine()->GameViewport : nullptr;
  // The viewport is known to exist, so the refusal below comes from the kind of client and not
  // from a missing viewport.
  ASSERT_NE(Client, nullptr);
  ASSERT_NE(Client->GetGameViewport(), nullptr);
  const int32 Stills = Hub->StillRenders;
  // With an empty file name a dialog would normally follow, so the empty request list shows that
  // the client is checked first.
  Hub->TakeHighResScreenShot(640, 360, 2, false, "");
  EXPECT_FALSE(Client->GetGameViewport()->IsHighResScreenshotRequested());
  EXPECT_TRUE(Script.GetRequests().empty()) << "no dialog for a shot that is not taken";
  EXPECT_EQ(Hub->StillRenders, Stills);
}

}  // namespace
