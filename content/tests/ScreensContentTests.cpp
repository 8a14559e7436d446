/*
 * Drives the application's screens in a running engine: widgets are found by name and clicked, the
 * loop is ticked, and the resulting texts, hub state or pawn state are read back. Tests on the
 * shared fixture reach the screens through the first player controller. File dialogs are replaced
 * by a fake whose answer the test releases when it likes. The sign-in and profile tests start an
 * account service process, point the environment at it and then start an engine of their own. The
 * word-wrap test at the end needs no engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/KelvoContent.h"
#include "content/ui/ContentScreens.h"
#include "content/tests/ContentTestFixture.h"
#include "content/ui/SettingsPanels.h"
#include "content/ui/StudioPanel.h"
#include "session/presets/KelvoLightRig.h"
#include "content/ui/TextWrap.h"
#include "engine/core/Paths.h"
#include "engine/core/testing/ScopedEnv.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/ScreenshotRequest.h"
#include "engine/framework/World.h"
#include "model/SubjectActor.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoSubsystemTestAccess.h"
#include "session/errors/ErrorManager.h"
#include "session/presets/CameraCurve.h"
#include "session/tests/KelvoTestEngine.h"
#include "tools/account-service/testing/AccountServiceProcess.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// The application's game mode: the content's controller, pawn and screens.
class ScreensContentTest : public kelvo::content::test::FContentEngineTest {
 protected:
  ScreensContentTest() : FContentEngineTest("", kelvo::content::GameModeClass()) {}
  void SetUp() override {
    FContentEngineTest::SetUp();
    if (HasFatalFailure()) return;
    PC = Cast<ABP_KelvoPC>(Engine.GetWorld()->GetFirstPlayerController());
    // A fatal failure in SetUp keeps the test body from running, so the tests can use PC without
    // checking it again.
    ASSERT_NE(PC, nullptr);
  }
  ABP_KelvoPC* PC = nullptr;
};

TEST_F(ScreensContentTest, StartsOnTheContentLogInScreenWithoutARememberedUser) {
  auto* LogIn = Cast<UWBP_LogIn>(PC->GetLogInWidget());
  ASSERT_NE(LogIn, nullptr);
  EXPECT_TRUE(LogIn->IsInViewport());
  EXPECT_FALSE(LogIn->OnAutoLogin()) << "nobody is remembered";
  EXPECT_TRUE(Engine.Hub()->GetSignIn().GetUserID().empty());
  EXPECT_NE(Cast<ABP_KelvoPawn>(PC->GetPawn()), nullptr);
}

TEST_F(ScreensContentTest, ThePawnKeepsTheCameraValuesTheHubReadsBack) {
  // The geometry checks below rest on two parts of this list: the target at (0, 0, 50) and the
  // distance of 300.
  const std::vector<float> Values{30, -10, 0, 0, 50, 50, 300, 0, 2.8f, 0, 0, 0};
  PC->SetCameraPresetValues(Values, false, true, true);
  // bAutoFocus starts false so that reading true afterwards shows the hub wrote it.
  bool bSmartOrigin = true, bAutoFocus = false;
  EXPECT_EQ(Engine.Hub()->GetCurrentCameraSettings(bSmartOrigin, bAutoFocus), Values);
  EXPECT_TRUE(bAutoFocus);
  // The camera orbits the target at the distance, looking at it.
  const APawn* Pawn = PC->GetPawn();
  // The vector from camera to target: its length must be the distance, and its normalised dot
  // product with the forward vector reaches 1 when both point the same way.
  const FVector ToTarget = FVector(0, 0, 50) - Pawn->GetActorLocation();
  EXPECT_NEAR(ToTarget.Size(), 300.0, 1e-3);
  EXPECT_NEAR(ToTarget.GetSafeNormal().Dot(Pawn->GetActorForwardVector()), 1.0, 1e-6);

  PC->SetCameraPresetValues({1, 2, 3}, false, true, false);  // too short: ignored
  // The short list is dropped as a whole: the earlier values stay, rather than having their first
  // three overwritten.
  EXPECT_EQ(Engine.Hub()->GetCurrentCameraSettings(bSmartOrigin, bAutoFocus), Values);
}

TEST_F(ScreensContentTest, SequenceTracksOnCurrentCameraSettingsMoveThePawn) {
  auto* Pawn = Cast<ABP_KelvoPawn>(PC->GetPawn());
  ASSERT_NE(Pawn, nullptr);
  // The indexing by ECameraCurve below needs a full-length vector, so a wrong size has to stop the
  // test here.
  ASSERT_EQ(Pawn->CameraValues.size(), static_cast<size_t>(NumCameraCurves)) << "a default view before any preset";
  Pawn->SetMovieSceneFloatProperty("CurrentCameraSettings.Location.Z", 80.0f);
  Pawn->SetMovieSceneFloatProperty("CurrentCameraSettings.Distance", 500.0f);
  // An unknown curve name and a known name under another prefix must both leave the values alone.
  // If the prefix were ignored, the second write would set the distance to 1 and the check for 500
  // would fail.
  Pawn->SetMovieSceneFloatProperty("CurrentCameraSettings.NotACurve", 1.0f);
  Pawn->SetMovieSceneFloatProperty("Elsewhere.Distance", 1.0f);
  EXPECT_FLOAT_EQ(Pawn->CameraValues[static_cast<size_t>(ECameraCurve::CC_TargetZ)], 80.0f);
  EXPECT_FLOAT_EQ(Pawn->CameraValues[static_cast<size_t>(ECameraCurve::CC_Distance)], 500.0f);
  // No tick comes between the writes and this check, so the pawn has to move as part of setting
  // the property.
  EXPECT_NEAR((FVector(0, 0, 80) - Pawn->GetActorLocation()).Size(), 500.0, 1e-3);
}

TEST_F(ScreensContentTest, FourViewsShowTheFixedViewsOfTheSubjectBesideTheFreeCamera) {
  UKelvoSubsystem* Hub = Engine.Hub();
  Hub->SetViewportLayout(PC, EViewportLayoutEnum::VL_Quad);
  Engine.GetLoop().Tick();
  const std::vector<ULocalPlayer*> Players = Engine.GetWorld()->GetGameInstance()->GetLocalPlayers();
  // This has to be fatal: Forwards holds three entries for players 1 to 3, and a fifth player
  // would read past its end.
  ASSERT_EQ(Players.size(), 4u);
  auto* Subject = Cast<ASubjectActor>(Hub->GetCurrentSubject());
  ASSERT_NE(Subject, nullptr);
  const FVector Centre = Subject->GetWorldBounds().GetCenter();
  // The look directions expected of players 1 to 3 in order: along +X, along -Y and straight down.
  // Player 0 is checked apart, hence the Index - 1 below.
  const FVector Forwards[] = {FVector(1, 0, 0), FVector(0, -1, 0), FVector(0, 0, -1)};
  for (size_t Index = 1; Index < Players.size(); ++Index) {
    SCOPED_TRACE(Index);
    FMinimalViewInfo View;
    ASSERT_TRUE(Players[Index]->GetPlayerController()->GetPlayerViewInfo(View));
    EXPECT_EQ(View.ProjectionMode, ECameraProjectionMode::Orthographic);
    FVector Forward, Right, Up;
    View.Rotation.GetAxes(Forward, Right, Up);
    EXPECT_TRUE(Forward.Equals(Forwards[Index - 1]));
    // The offset from camera to centre is projected on the view's right and up axes, and both
    // parts must vanish. The depth along Forward is left open, as an orthographic view shows the
    // subject at the same size from any distance.
    EXPECT_NEAR((Centre - View.Location).Dot(Right), 0.0, 1e-3) << "centred on the subject";
    EXPECT_NEAR((Centre - View.Location).Dot(Up), 0.0, 1e-3);
    EXPECT_TRUE(Cast<ABP_KelvoPawn>(Players[Index]->GetPlayerController()->GetPawn())->IsShowingFixedView());
  }
  // The first player keeps the free camera.
  FMinimalViewInfo Free;
  ASSERT_TRUE(PC->GetPlayerViewInfo(Free));
  EXPECT_EQ(Free.ProjectionMode, ECameraProjectionMode::Perspective);
  EXPECT_FALSE(Cast<ABP_KelvoPawn>(PC->GetPawn())->IsShowingFixedView());
}

// A file dialog the test closes when it likes, as a user would.
class FHeldFileDialogs final : public IFileDialogBackend {
 public:
  // Shared between the backend, which keeps a reference in Open, and the pending dialog handed to
  // the caller, so the state lives as long as either of them holds it.
  struct FState {
    bool bClosed = false;
    std::optional<FFileDialogSelection> Answer;
  };
  class FPending final : public IPendingFileDialog {
   public:
    explicit FPending(std::shared_ptr<FState> InState) : State(std::move(InState)) {}
    // Closed with an empty answer means the user cancelled; not closed means the dialog is still
    // up.
    bool Poll() override { return State->bClosed; }
    const std::optional<FFileDialogSelection>& GetAnswer() const override { return State->Answer; }

   private:
    std::shared_ptr<FState> State;
  };

  std::optional<FFileDialogSelection> OpenFile(const FString&, const FString&, const FString&,
                                               const std::vector<FFileDialogFilter>&, bool) override {
    ADD_FAILURE() << "the window's dialog must not be the one that waits";
    return std::nullopt;
  }
  std::optional<FFileDialogSelection> SaveFile(const FString&, const FString&, const FString&,
                                               const std::vector<FFileDialogFilter>&) override {
    return std::nullopt;
  }
  std::unique_ptr<IPendingFileDialog> BeginOpenFile(const FString& Title, const FString&, const FString&,
                                                    const std::vector<FFileDialogFilter>& Filters, bool) override {
    // Recording the title also counts the dialogs: the tests read the size of Titles to see
    // whether a click opened another one.
    Titles.push_back(Title);
    bHadFilters = !Filters.empty();
    // A new state for this dialog; an earlier one keeps its own, so closing this dialog cannot
    // answer that one.
    Open = std::make_shared<FState>();
    return std::make_unique<FPending>(Open);
  }
  // The user closes the open dialog: with a file, or cancelling.
  void Close(std::optional<FString> File) {
    // Open is still set after a close and is replaced by the next BeginOpenFile, so this catches a
    // close with no dialog ever begun, before the null pointer is used.
    ASSERT_TRUE(Open);
    // Without a file the answer stays empty, which is how a cancel reaches the caller.
    if (File) Open->Answer = FFileDialogSelection{{*File}, 0};
    Open->bClosed = true;
  }

  std::vector<FString> Titles;
  bool bHadFilters = false;
  std::shared_ptr<FState> Open;
};

TEST_F(ScreensContentTest, OpenModelAsksWhileTheFramesGoOnAndOpensTheChosenFileAfterwards) {
  // Declared before the scoped backend that refers to it, so it is destroyed after that one.
  FHeldFileDialogs Dialogs;
  const FScopedFileDialogBackend UseHeld(Dialogs);
  PC->GoToMainHUD();
  auto* Hud = Cast<UWBP_KelvoHUD>(PC->GetHudWidget());
  ASSERT_TRUE(Hud && Hud->StatusText);
  auto* Subject = Cast<ASubjectActor>(Engine.Hub()->GetCurrentSubject());
  ASSERT_NE(Subject, nullptr);
  const FString Before = Subject->GetModelFileName();
  const auto Click = [&] { Cast<UButton>(Hud->GetWidgetFromName("OpenModelButton"))->Click(); };
  const FString Vase =
      FPaths::ConvertRelativePathToFull(kelvo::content::GetContentRoot() + "../examples/models/Vase/Vase.gltf");

  Click();
  ASSERT_EQ(Dialogs.Titles, std::vector<FString>{"Choose a Model File To Open"});
  EXPECT_TRUE(Dialogs.bHadFilters) << "the importers' extensions";
  // Five frames pass with the dialog open, which shows that it does not hold up the loop. The
  // click that follows lands while the first dialog is still pending.
  for (int Frame = 0; Frame < 5; ++Frame) Engine.GetLoop().Tick();
  Click();
  EXPECT_EQ(Dialogs.Titles.size(), 1u) << "one dialog at a time";
  EXPECT_EQ(Subject->GetModelFileName(), Before);

  // Close just marks the shared state. The model is opened during the tick that follows, so the
  // checks have to come after it.
  Dialogs.Close(Vase);
  Engine.GetLoop().Tick();
  EXPECT_GT(Engine.GetLoop().GetTasksRunLastTick(), 0u) << "the answer comes as game-thread work: a window redraws";
  EXPECT_EQ(Subject->GetModelFileName(), Vase);
  EXPECT_EQ(Hud->StatusText->GetText().ToString(), "Opened Vase.gltf");

  Click();
  ASSERT_EQ(Dialogs.Titles.size(), 2u) << "a new dialog once the last one answered";
  Dialogs.Close(std::nullopt);
  Engine.GetLoop().Tick();
  EXPECT_EQ(Subject->GetModelFileName(), Vase) << "a cancel keeps the model";
  EXPECT_EQ(Hud->StatusText->GetText().ToString(), "No model opened");

  // An owner that goes while its dialog is open closes the dialog and hears nothing.
  bool bAnswered = false;
  {
    // Scoped so that the dialog's owner is destroyed while no answer has come.
    kelvo::content::FModelOpenDialog Dialog;
    ASSERT_TRUE(Dialog.Open(*Subject, Vase, [&](const FString&) { bAnswered = true; }));
    EXPECT_TRUE(Dialog.IsOpen());
  }
  ASSERT_EQ(Dialogs.Titles.size(), 3u);
  // The weak pointer has to be taken before the test gives up its own reference. After the reset,
  // the pending dialog is the holder that could keep the state alive, so an expired pointer means
  // it was destroyed.
  const std::weak_ptr<FHeldFileDialogs::FState> Held = Dialogs.Open;
  Dialogs.Open.reset();
  EXPECT_TRUE(Held.expired()) << "the pending dialog went with its owner";
  // Gives work still queued for the game thread a chance to call the handler before the flag is
  // read.
  Engine.GetLoop().Tick();
  EXPECT_FALSE(bAnswered);
}

TEST_F(ScreensContentTest, TheBandSaysOpenedOnlyWhenTheModelOpenedAndOtherwiseWhyNot) {
  FHeldFileDialogs Dialogs;
  const FScopedFileDialogBackend UseHeld(Dialogs);
  PC->GoToMainHUD();
  auto* Hud = Cast<UWBP_KelvoHUD>(PC->GetHudWidget());
  ASSERT_TRUE(Hud && Hud->StatusText);
  auto* Subject = Cast<ASubjectActor>(Engine.Hub()->GetCurrentSubject());
  ASSERT_NE(Subject, nullptr);
  const std::filesystem::path Folder = std::filesystem::path(::testing::TempDir()) / "kelvo-band-status";
  // Starts from an empty folder, since a run that stopped early may have left its files; a
  // Shot.png from then would exist before the screenshot part writes it.
  std::filesystem::remove_all(Folder);
  // A directory with a model's extension, so that the name alone does not decide the message.
  std::filesystem::create_directories(Folder / "AFolder.gltf");
  const auto Write = [&](const char* Name, const char* Text) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the path is handed out.
    std::ofstream(Folder / Name) << Text;
    return (Folder / Name).string();
  };
  const FString Vase =
      FPaths::ConvertRelativePathToFull(kelvo::content::GetContentRoot() + "../examples/models/Vase/Vase.gltf");
  const struct {
    FString File;
    FString Said;
  } Cases[] = {
      {Vase, "Opened Vase.gltf"},
      {Write("badArray.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [1, }"),
       "Could not open badArray.gltf: it could not be read, or it holds nothing to show"},
      // Whatever its name, a file may be a model assimp reads: it is tried.
      {Write("Notes.txt", "not a model"),
       "Could not open Notes.txt: it could not be read, or it holds nothing to show"},
      {(Folder / "Missing.glb").string(), "Could not open Missing.glb: it does not exist"},
      {(Folder / "AFolder.gltf").string(), "Could not open AFolder.gltf: it is a folder"},
  };
  // The order of the cases matters to the check after the loop. Notes.txt is the last one that
  // exists as a file: it could not be read, yet its name is now the subject's, and the missing
  // file and the folder after it must not replace it.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.File);
    Cast<UButton>(Hud->GetWidgetFromName("OpenModelButton"))->Click();
    Dialogs.Close(Case.File);
    Engine.GetLoop().Tick();
    EXPECT_EQ(Hud->StatusText->GetText().ToString(), Case.Said);
  }
  EXPECT_EQ(Subject->GetModelFileName(), FPaths::ConvertRelativePathToFull((Folder / "Notes.txt").string()))
      << "a file that is not there leaves the model shown alone";

  // A screenshot: the band says where it went once the window has taken it.
  const FString Shot = (Folder / "Shot.png").string();
  // The test plays the window's part here, without ticking the loop. The first WatchScreenshot
  // sees a request pending, Reset stands for the window having taken it, and the second call finds
  // no request and reports on the file, which has been written in between.
  FScreenshotRequest::RequestScreenshot(Shot, true, false);
  Hud->WatchScreenshot();
  FScreenshotRequest::Reset();
  std::ofstream(Shot) << "png";
  Hud->WatchScreenshot();
  EXPECT_EQ(Hud->StatusText->GetText().ToString(), "Screenshot saved as " + Shot);
  // The same steps without writing the file, so the second WatchScreenshot has to report that it
  // was not saved.
  FScreenshotRequest::RequestScreenshot(Shot + ".not-written", true, false);
  Hud->WatchScreenshot();
  FScreenshotRequest::Reset();
  Hud->WatchScreenshot();
  EXPECT_EQ(Hud->StatusText->GetText().ToString(), "Screenshot not saved: " + Shot + ".not-written (see the log)");
  std::filesystem::remove_all(Folder);
}

TEST_F(ScreensContentTest, TheHudShowsOneSettingsPanelAtATimeAndItsControlsWork) {
  PC->GoToMainHUD();
  auto* Hud = Cast<UWBP_KelvoHUD>(PC->GetHudWidget());
  ASSERT_NE(Hud, nullptr);
  auto* Materials = Cast<USettingsBase>(Hud->GetWidgetFromName("MaterialList"));
  auto* PostProcess = Cast<UWBP_VfxSettings>(Hud->GetWidgetFromName("PostProcessPanel"));
  auto* Transform = Cast<UWBP_ModelTransform>(Hud->GetWidgetFromName("TransformPanel"));
  ASSERT_TRUE(Materials && PostProcess && Transform && Hud->PropertySwitcher);
  const auto Click = [&](const char* Button) { Cast<UButton>(Hud->GetWidgetFromName(Button))->Click(); };
  // The shown widget and the panel's own active flag are two separate states that have to move
  // together, so the test checks both as it switches.
  EXPECT_EQ(Hud->PropertySwitcher->GetActiveWidget(), Materials);
  EXPECT_TRUE(Materials->GetIsActiveSetting());

  // The post-process panel edits the camera the views show.
  Click("PostProcessButton");
  EXPECT_EQ(Hud->PropertySwitcher->GetActiveWidget(), PostProcess);
  EXPECT_TRUE(PostProcess->GetIsActiveSetting());
  EXPECT_FALSE(Materials->GetIsActiveSetting());
  const UCineCameraComponent* Camera = PC->GetPawn()->FindComponentByClass<UCineCameraComponent>();
  // Compares identity, not values: the edits below go in through the panel and are read back from
  // this component, so a panel bound to another camera has to stop the test.
  ASSERT_EQ(PostProcess->GetCurrentCamera(), Camera);
  Cast<UCheckBox>(PostProcess->GetWidgetFromName("EffectsOn"))->Click();
  // The value is cut to three decimals, not rounded: 1.23456 must arrive as 1.234, where rounding
  // would give 1.235.
  Cast<UWBP_SliderToggle>(PostProcess->ExposureCompSlider)->GetSlider()->SetValue(1.23456f);
  EXPECT_TRUE(Camera->PostProcessSettings.bOverride_AutoExposureBias);
  EXPECT_FLOAT_EQ(Camera->PostProcessSettings.AutoExposureBias, 1.234f);

  // The transform panel turns the model, keeping the angle as typed.
  Click("TransformButton");
  EXPECT_FALSE(PostProcess->GetIsActiveSetting());
  EXPECT_TRUE(Transform->GetIsActiveSetting());
  // The angle is stored as typed; brought into the range -180 to 180, it would read back as -90.
  Cast<USpinBox>(Transform->GetWidgetFromName("YawSpin"))->SetValue(270.0f);
  EXPECT_DOUBLE_EQ(Engine.Hub()->GetCurrentSubject()->GetRootComponent()->GetRelativeRotation().Yaw, 270.0);

  Click("MaterialsButton");
  EXPECT_EQ(Hud->PropertySwitcher->GetActiveWidget(), Materials);
  EXPECT_TRUE(Materials->GetIsActiveSetting());
  EXPECT_FALSE(Transform->GetIsActiveSetting());
}

// An unattended run cannot ask anybody for another password: a refused
// sign-in ends it with a failure and the service's reason.
TEST_F(ScreensContentTest, TheStudioPanelOffersTheHubsChoicesAndAppliesThem) {
  // Rows are offered to a signed-in user only.
  FKelvoSubsystemTestAccess::SignIn(*Engine.Hub()).SetUserUID("uid-1");
  PC->GoToMainHUD();
  auto* Hud = Cast<UWBP_KelvoHUD>(PC->GetHudWidget());
  ASSERT_NE(Hud, nullptr);
  auto* Studio = Cast<UWBP_StudioPanel>(Hud->GetWidgetFromName("StudioPanel"));
  ASSERT_NE(Studio, nullptr);
  Cast<UButton>(Hud->GetWidgetFromName("StudioButton"))->Click();
  EXPECT_EQ(Hud->PropertySwitcher->GetActiveWidget(), Studio);
  UKelvoSubsystem* Hub = Engine.Hub();
  using EChoice = UWBP_StudioPanel::EChoice;
  // A list's buttons, as the panel shows them, and a click on the one for Id.
  const auto Buttons = [&](const char* Box) {
    std::vector<UButton*> Out;
    // Children that are not buttons are passed over, so that a position in the result counts
    // buttons alone and can be matched with a position in the options.
    for (UWidget* Child : Cast<UPanelWidget>(Studio->GetWidgetFromName(Box))->GetAllChildren())
      if (auto* Button = Cast<UButton>(Child)) Out.push_back(Button);
    return Out;
  };
  // Turns an Id into a button by position, so it relies on the panel listing its buttons in the
  // order of OptionsOf; the size check guards that mapping. A failed assertion in here leaves the
  // lambda but not the test.
  const auto Pick = [&](EChoice Which, const char* Box, const FString& Id) {
    const auto Offered = Studio->OptionsOf(Which);
    const auto Found = std::find_if(Offered.begin(), Offered.end(), [&](const auto& O) { return O.Id == Id; });
    ASSERT_NE(Found, Offered.end()) << Id;
    const std::vector<UButton*> Shown = Buttons(Box);
    ASSERT_EQ(Shown.size(), Offered.size());
    Shown[static_cast<size_t>(Found - Offered.begin())]->Click();
  };

  const auto Hdrs = Studio->OptionsOf(EChoice::Hdr);
  ASSERT_GE(Hdrs.size(), 2u) << "the base content has HDR rows";
  // Starts from a row that is not current, so that the check after the click cannot pass without a
  // change.
  const auto Other = std::find_if(Hdrs.begin(), Hdrs.end(), [](const auto& O) { return !O.bCurrent; });
  ASSERT_NE(Other, Hdrs.end());
  const FString Chosen = Other->Id;
  Pick(EChoice::Hdr, "HdrOptions", Chosen);
  EXPECT_EQ(Hub->GetCurrentHdrRowID().ToString(), Chosen);
  // Asked again because Hdrs still holds the current flags from before the click.
  const auto After = Studio->OptionsOf(EChoice::Hdr);
  EXPECT_EQ(std::count_if(After.begin(), After.end(), [](const auto& O) { return O.bCurrent; }), 1);
  const UButton* Marked = Buttons("HdrOptions")[static_cast<size_t>(
      std::find_if(After.begin(), After.end(), [](const auto& O) { return O.bCurrent; }) - After.begin())];
  EXPECT_TRUE(Cast<UTextBlock>(Marked->GetContent())->GetText().ToString().starts_with("> ")) << "marked as chosen";

  // A choice made elsewhere shows at once while the panel is open.
  const auto Back = std::find_if(Hdrs.begin(), Hdrs.end(), [&](const auto& O) { return O.Id != Chosen; });
  // No Refresh is called here, so the open panel has to follow the hub by itself.
  Hub->SetCurrentHdrRow(FName(Back->Id));
  // The position comes from the list taken before both choices, which holds as long as choosing a
  // row does not reorder the rows.
  const UButton* Followed = Buttons("HdrOptions")[static_cast<size_t>(Back - Hdrs.begin())];
  EXPECT_TRUE(Cast<UTextBlock>(Followed->GetContent())->GetText().ToString().starts_with("> ")) << Back->Id;

  // A light rig the user makes is offered and taken.
  UKelvoLightRig* Rig = Hub->CreateNewLightRig(ESettingsLevelEnum::SL_User);
  ASSERT_NE(Rig, nullptr);
  // Pick compares the number of buttons with the number of options, so the panel's list has to
  // include the new rig by then.
  Studio->Refresh();
  const auto Rigs = Studio->OptionsOf(EChoice::LightRig);
  // The new rig is looked up by the name shown to the user, and its option's Id is then what the
  // hub must report as current.
  const auto RigOption = std::find_if(Rigs.begin(), Rigs.end(), [&](const auto& O) { return O.Shown == Rig->Name; });
  ASSERT_NE(RigOption, Rigs.end());
  Pick(EChoice::LightRig, "LightRigOptions", RigOption->Id);
  EXPECT_EQ(Hub->GetCurrentLightRigID(), RigOption->Id);

  // Without a camera animation the movie asks for one instead of rendering nothing.
  if (!Hub->GetCurrentAnimation()) {
    Cast<UButton>(Studio->GetWidgetFromName("RenderMovieButton"))->Click();
    EXPECT_EQ(Studio->StatusText->GetText().ToString(), "Choose a camera animation first");
  }
}

TEST(UnattendedSignInTest, ARefusedSignInEndsTheRunWithAFailure) {
  kelvo::content::RegisterContent();
  const nlohmann::json Users = {
      {"users", nlohmann::json::array({{{"email", "ada@example.test"}, {"password", "right"}, {"token", "tok"}}})}};
  kelvo::test::FAccountServiceProcess Service(Users);
  ASSERT_TRUE(Service.Started()) << Service.GetError();
  // Replaces the service's own reply to the login with a 401. The reason sits in a nested
  // message.message, and that inner text is what the error manager must hold at the end.
  ASSERT_TRUE(Service.Script(
      {{"path", "auth/login"}, {"status", 401}, {"body", R"({"message": {"message": "Wrong password"}})"}}));
  // The service starts first because its address and CA file go into these variables, and the
  // engine starts after they are set. Going out of scope runs the other way: engine, variables,
  // service.
  const kelvo::test::FScopedEnv BaseUrl("KELVO_ACCOUNT_API_BASE_URL", Service.BaseUrl().c_str());
  const kelvo::test::FScopedEnv CaFile("KELVO_HTTP_CA_FILE", Service.CaFile().c_str());
  FKelvoTestEngine Engine{"", kelvo::content::GameModeClass()};
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem* Hub = Engine.Hub();
  // This is what makes a refusal end the run. The typed sign-in test further down does not set it,
  // and there the log-in screen stays after a refusal.
  FKelvoSubsystemTestAccess::SetAutomated(*Hub, true);
  Hub->EnterCredentials("ada@example.test", "wrong");
  auto* PC = Cast<ABP_KelvoPC>(Engine.GetWorld()->GetFirstPlayerController());
  ASSERT_NE(PC, nullptr);
  auto* LogIn = Cast<UWBP_LogIn>(PC->GetLogInWidget());
  ASSERT_NE(LogIn, nullptr);
  // In the first test this returns false because nobody is remembered. With the credentials
  // entered above it has to return true, and the loop below then waits for the outcome.
  ASSERT_TRUE(LogIn->OnAutoLogin());
  // The reply comes from another process, so the loop ticks with short sleeps until the exit is
  // requested. The 60 second limit turns a lost reply into a failure instead of a hang.
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!GEngine()->IsExitRequested() && std::chrono::steady_clock::now() < GiveUp) {
    Engine.GetLoop().Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(GEngine()->IsExitRequested()) << "the run never ended";
  EXPECT_EQ(GEngine()->GetExitCode(), 1);
  EXPECT_EQ(Hub->GetErrorManager()->GetRecentError(EErrorType::Login).ErrorMessage, "Wrong password");
  EXPECT_TRUE(Hub->GetSignIn().GetUserID().empty());
}

// The hub's profile save reaches the account service through the game mode.
TEST(ProfileSaveContentTest, TheGameModeSavesTheProfileWhenTheHubAsks) {
  kelvo::content::RegisterContent();
  const nlohmann::json Users = {
      {"users", nlohmann::json::array({{{"email", "ada@example.test"}, {"password", "pw"}, {"token", "tok-ada"}}})}};
  kelvo::test::FAccountServiceProcess Service(Users);
  ASSERT_TRUE(Service.Started()) << Service.GetError();
  const kelvo::test::FScopedEnv BaseUrl("KELVO_ACCOUNT_API_BASE_URL", Service.BaseUrl().c_str());
  const kelvo::test::FScopedEnv CaFile("KELVO_HTTP_CA_FILE", Service.CaFile().c_str());
  FKelvoTestEngine Engine{"", kelvo::content::GameModeClass()};
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem* Hub = Engine.Hub();
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-ada");
  // The signed-in state is set directly, without a login request. The value is the token the
  // service holds for ada, which lets its request log name her in the Authorization check below.
  FKelvoSubsystemTestAccess::UserID(*Hub) = "tok-ada";
  Hub->MarkFullySignedIn();

  struct FCase {
    const char* What;
    nlohmann::json Rule;  // null: the service's own answer
    // How many errors the save must add to the hub's list.
    std::size_t Entries;
  };
  const FCase Cases[] = {
      {"saved", nullptr, 0},
      {"refused with message.message",
       {{"path", "auth/profile"}, {"status", 403}, {"body", R"({"message": {"message": "Read only"}})"}, {"times", 1}},
       1},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // The check for exactly one request below needs a log without the previous case's request.
    ASSERT_TRUE(Service.Reset());
    if (!Case.Rule.is_null()) {
      ASSERT_TRUE(Service.Script(Case.Rule));
    }
    // The error list carries over from case to case, so the errors are counted as a difference
    // from here.
    const std::size_t ErrorsBefore = Hub->GetErrorManager()->GetErrorList().size();
    Hub->SaveUserSettingsToFirebase();
    nlohmann::json Requests;
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < GiveUp) {
      // Twenty frames run between two looks at the service, so its log is not fetched on every
      // tick.
      for (int Frame = 0; Frame < 20; ++Frame) {
        Engine.GetLoop().Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      Requests = Service.Requests();
      // Both conditions are needed. In the saved case the error count matches from the start, so
      // the request is what ends the wait; in the refused case the request may be logged before
      // the hub has handled the reply, and the wait goes on until the error is listed.
      if (!Requests.empty() && Hub->GetErrorManager()->GetErrorList().size() - ErrorsBefore == Case.Entries) break;
    }
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0]["path"], "/auth/profile");
    // The log gives the token's owner in place of the token, so this shows that the save was sent
    // with ada's token.
    EXPECT_EQ(Requests[0]["headers"]["Authorization"], "Bearer <token of ada@example.test>");
    EXPECT_TRUE(Requests[0]["body"].contains("usrSettings"));
    const std::vector<FKelvoError> List = Hub->GetErrorManager()->GetErrorList();
    ASSERT_EQ(List.size() - ErrorsBefore, Case.Entries);
    if (Case.Entries) {
      EXPECT_EQ(List.back().Error, EErrorType::NULLERROR);
      EXPECT_EQ(List.back().ErrorMessage, "Read only");
    }
  }
}

// A user at the screen types the e-mail and the password: a wrong password
// keeps the log-in screen with the service's reason (and never shows the
// password), the right one leads to the main screen.
TEST(TypedSignInTest, TheLogInScreenSignsInWithWhatTheUserTyped) {
  kelvo::content::RegisterContent();
  const nlohmann::json Users = {
      {"users", nlohmann::json::array({{{"email", "ada@example.test"}, {"password", "right"}, {"token", "tok"}}})}};
  kelvo::test::FAccountServiceProcess Service(Users);
  ASSERT_TRUE(Service.Started()) << Service.GetError();
  const kelvo::test::FScopedEnv BaseUrl("KELVO_ACCOUNT_API_BASE_URL", Service.BaseUrl().c_str());
  const kelvo::test::FScopedEnv CaFile("KELVO_HTTP_CA_FILE", Service.CaFile().c_str());
  FKelvoTestEngine Engine{"", kelvo::content::GameModeClass()};
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem* Hub = Engine.Hub();
  auto* PC = Cast<ABP_KelvoPC>(Engine.GetWorld()->GetFirstPlayerController());
  ASSERT_NE(PC, nullptr);
  auto* LogIn = Cast<UWBP_LogIn>(PC->GetLogInWidget());
  ASSERT_NE(LogIn, nullptr);
  ASSERT_NE(LogIn->UserNameBox, nullptr);
  ASSERT_NE(LogIn->PasswordBox, nullptr);
  EXPECT_TRUE(LogIn->PasswordBox->GetIsPassword());
  // The message wraps inside the box: read as one line, each line within the box.
  const auto Message = [&] {
    FString Shown = LogIn->MessageText->GetText().ToString();
    size_t Line = 0;
    for (const char C : Shown) {
      // Counts the characters since the last break: a line of 36 passes, and a 37th character
      // fails the check.
      Line = C == '\n' ? 0 : Line + 1;
      EXPECT_LE(Line, 36u) << Shown;
    }
    // Breaks become spaces so that a phrase such as "not correct" is found even where the wrapping
    // split it.
    std::replace(Shown.begin(), Shown.end(), '\n', ' ');
    return Shown;
  };
  const auto TickUntil = [&](const std::function<bool()>& Done) {
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Done() && std::chrono::steady_clock::now() < GiveUp) {
      Engine.GetLoop().Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Evaluated once more after the loop, so a condition met by the last tick before the time
    // limit still counts.
    return Done();
  };

  LogIn->SignInButton->Click();
  // Read without a tick in between, so the message has to be set by the click itself.
  EXPECT_EQ(Message(), "Enter your e-mail and your password.") << "nothing typed: nothing sent";

  LogIn->UserNameBox->SetText(FText::FromString("  ada@example.test "));
  LogIn->PasswordBox->SetText(FText::FromString("wrong-pass"));
  LogIn->SignInButton->Click();
  ASSERT_TRUE(TickUntil([&] { return Message().starts_with("Sign-in failed"); })) << Message();
  EXPECT_NE(Message().find("not correct"), FString::npos) << Message();
  EXPECT_EQ(Message().find("wrong-pass"), FString::npos);
  EXPECT_EQ(PC->GetLogInWidget(), LogIn) << "the screen stays for another try";
  EXPECT_EQ(Hub->GetSignIn().GetUserName(), "ada@example.test") << "the e-mail without the blanks around it";

  // The user name box is not filled again: the second try relies on it still holding the e-mail
  // after the refusal.
  LogIn->PasswordBox->SetText(FText::FromString("right"));
  // Enter in the password box signs in as the button does.
  LogIn->PasswordBox->OnTextCommitted.Broadcast(LogIn->PasswordBox->GetText(), ETextCommit::OnEnter);
  // The main screen appearing is the sign of success; by then the log-in widget must be gone, as
  // checked below.
  ASSERT_TRUE(TickUntil([&] { return PC->GetHudWidget() != nullptr; })) << Message();
  EXPECT_EQ(Hub->GetSignIn().GetUserID(), "tok");
  EXPECT_EQ(PC->GetLogInWidget(), nullptr);
  EXPECT_FALSE(GEngine()->IsExitRequested());
}

// A word that fits on a line is moved down whole, while a longer one starts on a new line and is
// cut into pieces of the full width. A run of spaces counts as one gap, and breaks already in the
// text are kept.
TEST(WrapWordsTest, LinesStayWithinTheColumnsAndKeepEveryWord) {
  const struct {
    const char* Text;
    const char* Wrapped;
  } Cases[] = {
      {"", ""},
      {"Sign-in", "Sign-in"},
      {"Sign-in failed: the password is not correct", "Sign-in\nfailed: the\npassword is\nnot correct"},
      {"spaces   between  words", "spaces\nbetween\nwords"},
      {"a https://accounts.example.test/very/long/path end",
       "a\nhttps://acc\nounts.examp\nle.test/ver\ny/long/path\nend"},
      {"two\nparagraphs stay apart", "two\nparagraphs\nstay apart"},
  };
  // With 11 columns, "Sign-in failed:" would take 15, so the line breaks after "Sign-in", while
  // "failed: the" and "password is" fill their lines exactly. The address is cut into four pieces
  // of 11; the last one leaves no room, so "end" goes on a line of its own.
  for (const auto& Case : Cases) EXPECT_EQ(kelvo::content::WrapWords(Case.Text, 11), Case.Wrapped) << Case.Text;
}

}  // namespace
