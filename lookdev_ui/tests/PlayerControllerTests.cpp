/*
 * Checks how the player controller answers sign-in, sign-out, fatal errors, render runs, console
 * variables, mouse picking and cloud-job clean-up. A fixture starts a test engine whose game mode
 * supplies the controller, so start-up has already happened when a test body begins. The bodies
 * then broadcast the hub's delegates or call the controller directly, and read back its widget
 * slots, input mode and settings. Small subclasses register functions under the content's event
 * names and count the calls, which lets a test see that an event was raised.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/ConsoleManager.h"
#include "engine/framework/CameraComponent.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/UserInterfaceSettings.h"
#include "engine/image/Material.h"
#include "lookdev_ui/KelvoHUD.h"
#include "lookdev_ui/LogIn.h"
#include "session/player/KelvoPC.h"
#include "session/player/KelvoPawn.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

// Content stand-ins: widgets that count their events, a controller with its classes set.
class UTestLogIn : public ULogIn {
  KELVO_CLASS(UTestLogIn, ULogIn)
 public:
  // Calls by name find the function registered here, so the event lands on a counter. The
  // static_cast holds because the function is registered on this class.
  static void RegisterFunctions(UClass& Class) {
    Class.AddFunction<void(UObject*)>(AutoLoginEvent,
                                      [](UObject* Self) { ++static_cast<UTestLogIn*>(Self)->AutoLogins; });
  }
  int32 AutoLogins = 0;
};
KELVO_IMPLEMENT_CLASS(UTestLogIn, "TestLogIn", "/Script/PlayerControllerTests")

class UTestHUD : public UKelvoHUD {
  KELVO_CLASS(UTestHUD, UKelvoHUD)
 public:
  static void RegisterFunctions(UClass& Class) {
    Class.AddFunction<void(UObject*)>(RenderJobsFinishedEvent,
                                      [](UObject* Self) { ++static_cast<UTestHUD*>(Self)->Finished; });
  }
  int32 Finished = 0;
};
KELVO_IMPLEMENT_CLASS(UTestHUD, "TestHUD", "/Script/PlayerControllerTests")

class ATestKelvoPC : public AKelvoPC {
  KELVO_CLASS(ATestKelvoPC, AKelvoPC)
 public:
  // The widget classes are set in the constructor because the log-in screen is expected right
  // after start-up, before a test could assign them. The error box needs no behaviour of its own,
  // so the plain widget class serves.
  ATestKelvoPC() {
    KelvoLogInClass = UTestLogIn::StaticClass();
    KelvoHudClass = UTestHUD::StaticClass();
    FatalErrorRemoverClass = UUserWidget::StaticClass();
  }
  static void RegisterFunctions(UClass& Class) {
    Class.AddFunction<void(UObject*)>(EmptyViewportWidgetsEvent,
                                      [](UObject* Self) { ++static_cast<ATestKelvoPC*>(Self)->Emptied; });
  }
  int32 Emptied = 0;
  using AKelvoPC::OnUserSignIn;
  using AKelvoPC::RenderJobsStartFinish;
};
KELVO_IMPLEMENT_CLASS(ATestKelvoPC, "TestKelvoPC", "/Script/PlayerControllerTests")

class ATestPCGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(ATestPCGameMode, AKelvoGameModeBase)
 public:
  ATestPCGameMode() {
    PlayerControllerClass = ATestKelvoPC::StaticClass();
    DefaultPawnClass = AKelvoPawn::StaticClass();
  }
};
KELVO_IMPLEMENT_CLASS(ATestPCGameMode, "TestPCGameMode", "/Script/PlayerControllerTests")

template <class T>
bool HoldsMode(const ATestKelvoPC& PC) {
  return PC.GetInputMode() && std::holds_alternative<T>(*PC.GetInputMode());
}

// GoogleTest builds a new fixture for each test, so each starts with its own engine. PC and Hub
// point to objects reached through Engine and are not owned here.
struct PlayerControllerTest : ::testing::Test {
  kelvo::test::FKelvoTestEngine Engine{"", ATestPCGameMode::StaticClass()};
  ATestKelvoPC* PC = nullptr;
  UKelvoSubsystem* Hub = nullptr;

  // A fatal failure here keeps the test body from running, so the bodies use PC and Hub without
  // checking them again.
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    PC = Cast<ATestKelvoPC>(Engine.GetWorld()->GetFirstPlayerController());
    Hub = Engine.Hub();
    ASSERT_NE(PC, nullptr);
    ASSERT_NE(Hub, nullptr);
  }
  UTestLogIn* LogIn() const { return Cast<UTestLogIn>(PC->GetLogInWidget()); }
  UTestHUD* Hud() const { return Cast<UTestHUD>(PC->GetHudWidget()); }
};

TEST_F(PlayerControllerTest, StartsOnTheLogInScreenAndAutoLogsInOnce) {
  ASSERT_NE(LogIn(), nullptr);
  EXPECT_TRUE(LogIn()->IsInViewport());
  EXPECT_EQ(LogIn()->AutoLogins, 1);
  EXPECT_EQ(Hud(), nullptr);
  // Asserted rather than expected, since std::get on the next line throws when the variant holds
  // another mode.
  ASSERT_TRUE(HoldsMode<FInputModeUIOnly>(*PC));
  EXPECT_EQ(std::get<FInputModeUIOnly>(*PC->GetInputMode()).MouseLockMode, EMouseLockMode::DoNotLock);
}

TEST_F(PlayerControllerTest, SignInShowsAFreshHudEachTimeAndSignOutGoesBackToLogIn) {
  Hub->OnUserSignedIn.Broadcast(true);
  UTestHUD* First = Hud();
  ASSERT_NE(First, nullptr);
  EXPECT_TRUE(First->IsInViewport());
  EXPECT_EQ(PC->GetLogInWidget(), nullptr);
  EXPECT_TRUE(Hub->GetSignIn().IsFullySignedIn());
  ASSERT_TRUE(HoldsMode<FInputModeGameAndUI>(*PC));
  EXPECT_FALSE(std::get<FInputModeGameAndUI>(*PC->GetInputMode()).bHideCursorDuringCapture);

  // A second sign-in with no sign-out between them must replace the HUD, not keep or stack it.
  // First is still read afterwards, so the check needs the widget object to outlive its removal
  // from the viewport.
  Hub->OnUserSignedIn.Broadcast(true);
  ASSERT_NE(Hud(), nullptr);
  EXPECT_NE(Hud(), First);
  EXPECT_FALSE(First->IsInViewport());

  PC->GoToFatalErrorBox();
  UUserWidget* Box = PC->GetFatalErrorWidget();
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Hud(), nullptr);
  // Read once the box is up, so the difference of one belongs to the sign-out alone.
  const int32 EmptiedBefore = PC->Emptied;
  Hub->OnUserSignedIn.Broadcast(false);
  EXPECT_TRUE(Box->IsInViewport()) << "sign-out leaves the fatal error box";
  ASSERT_NE(LogIn(), nullptr);
  EXPECT_TRUE(LogIn()->IsInViewport());
  EXPECT_EQ(PC->Emptied, EmptiedBefore + 1);
  EXPECT_TRUE(HoldsMode<FInputModeUIOnly>(*PC));
}

TEST_F(PlayerControllerTest, AnAutomatedRunShowsNoHudAndStartsItsJobsOnce) {
  // Set before the broadcast, because the sign-in is what decides between showing a HUD and
  // starting the jobs.
  FKelvoSubsystemTestAccess::SetAutomated(*Hub, true);
  Hub->OnUserSignedIn.Broadcast(true);
  EXPECT_EQ(Hud(), nullptr);
  EXPECT_TRUE(Hub->HasAutomatedRenderingStarted());
  EXPECT_TRUE(HoldsMode<FInputModeUIOnly>(*PC)) << "an automated run keeps the UI-only mode";
  // With the flag put back by hand, a true value afterwards can only come from GoToMainHUD, which
  // shows that this route starts the jobs too.
  FKelvoSubsystemTestAccess::SetAutomatedRenderingStarted(*Hub, false);
  PC->GoToMainHUD();
  EXPECT_TRUE(Hub->HasAutomatedRenderingStarted());
}

TEST_F(PlayerControllerTest, RenderRunsTakeTheHudsInputAndGiveItBack) {
  // Without a HUD the end of a run only sets the input mode.
  PC->RenderJobsStartFinish(false);
  EXPECT_TRUE(HoldsMode<FInputModeGameAndUI>(*PC));

  Hub->OnUserSignedIn.Broadcast(true);
  const int32 EmptiedBefore = PC->Emptied;
  // Sent through the hub, unlike the direct call above, so the controller's binding to the
  // delegate is covered as well.
  Hub->OnRenderJobsStartFinish.Broadcast(true);
  ASSERT_NE(Hud(), nullptr);
  EXPECT_EQ(Hud()->GetVisibility(), ESlateVisibility::HitTestInvisible) << "shown beside the progress, inert";
  EXPECT_EQ(PC->Emptied, EmptiedBefore + 1);
  EXPECT_TRUE(HoldsMode<FInputModeUIOnly>(*PC));
  Hub->OnRenderJobsStartFinish.Broadcast(false);
  // With this value the HUD's children take clicks again while its own area lets them through;
  // HitTestInvisible shuts out the children too.
  EXPECT_EQ(Hud()->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
  EXPECT_EQ(Hud()->Finished, 1);
  EXPECT_TRUE(HoldsMode<FInputModeGameAndUI>(*PC));
}

TEST_F(PlayerControllerTest, UnsuitableWidgetClassesLeaveTheirSlotsEmpty) {
  PC->KelvoHudClass = UTestLogIn::StaticClass();  // not a HUD
  PC->AddRemoveKelvoHUD(true);
  EXPECT_EQ(Hud(), nullptr);
  PC->KelvoLogInClass = nullptr;
  PC->AddRemoveLogInScreen(true);
  EXPECT_EQ(PC->GetLogInWidget(), nullptr) << "the old widget is removed, none is added";
}

TEST(KelvoPCColorSpaceTest, ConsoleValueChoosesTheDisplayTransform) {
  struct Case {
    int32 Value;
    bool bEnabled;
    const char* Destination;
    int32 Index;
  };
  // In these cases -1 and 0 leave the transform off, with an empty name and index -1. From 1 up
  // the value is also the colour space index, so 2 selects Output - Rec.709 at index 2. The value
  // 7 is named None yet counts as enabled, unlike 0.
  for (const Case& C : {Case{-1, false, "", -1}, Case{0, false, "", -1}, Case{1, true, "Output - sRGB", 1},
                        Case{2, true, "Output - Rec.709", 2}, Case{3, true, "ACES - ACES2065-1", 3},
                        Case{4, true, "ACES - ACEScg", 4}, Case{7, true, "None", 7}}) {
    const FOpenColorIODisplayConfiguration Config = AKelvoPC::MakeDisplayConfiguration(C.Value, nullptr);
    EXPECT_EQ(Config.bIsEnabled, C.bEnabled) << C.Value;
    EXPECT_EQ(Config.ColorConfiguration.DestinationColorSpace.ColorSpaceName, C.Destination) << C.Value;
    EXPECT_EQ(Config.ColorConfiguration.DestinationColorSpace.ColorSpaceIndex, C.Index) << C.Value;
    if (C.bEnabled) {
      EXPECT_EQ(Config.ColorConfiguration.SourceColorSpace,
                (FOpenColorIOColorSpace{"Utility - Linear - sRGB", 0, "Utility"}));
      EXPECT_EQ(Config.ColorConfiguration.DestinationColorSpace.FamilyName, "ACES");
    }
  }
}

TEST_F(PlayerControllerTest, ConsoleVariablesReachTheViewportAndTheUIScale) {
  IConsoleManager& Console = IConsoleManager::Get();
  Console.FindConsoleVariable("KELVO.ColorSpace")->Set("2", ECVF_SetByCode);
  // The pointer is kept across the next change and read again, so the manager must update this
  // entry in place. No tick runs between Set and the checks, so the change must take effect inside
  // Set.
  const FOpenColorIODisplayConfiguration* Display =
      FOpenColorIODisplayManager::Get().GetDisplayConfiguration(GEngine()->GameViewport);
  ASSERT_NE(Display, nullptr);
  EXPECT_TRUE(Display->bIsEnabled);
  EXPECT_EQ(Display->ColorConfiguration.DestinationColorSpace.ColorSpaceName, "Output - Rec.709");
  Console.FindConsoleVariable("KELVO.ColorSpace")->Set("0", ECVF_SetByCode);
  EXPECT_FALSE(Display->bIsEnabled);

  IConsoleVariable* UIScale = Console.FindConsoleVariable("KELVO.UIScale");
  UIScale->Set("1.5", ECVF_SetByCode);
  EXPECT_FLOAT_EQ(UUserInterfaceSettings::GetMutable()->ApplicationScale, 1.5f);
  UIScale->Set("0", ECVF_SetByCode);
  EXPECT_FLOAT_EQ(UUserInterfaceSettings::GetMutable()->ApplicationScale, 1.5f) << "zero is ignored";
  // The settings object is reached through a static getter and not the fixture, so the scale goes
  // back to 1 to keep 1.5 from reaching later tests.
  UIScale->Set("1", ECVF_SetByCode);
}

TEST_F(PlayerControllerTest, BeginPlayMakesTheResolutionWindowed) {
  IConsoleVariable* SetRes = IConsoleManager::Get().FindConsoleVariable("r.setres");
  ASSERT_NE(SetRes, nullptr);
  // An upper-case W already counts as windowed and the text is left as it was. Both f and no
  // suffix give 1280x720w, so the old size is dropped along with the mode.
  for (auto [Before, After] :
       {std::pair{"1920x1080W", "1920x1080W"}, {"1920x1080f", "1280x720w"}, {"800x600", "1280x720w"}}) {
    SetRes->Set(Before, ECVF_SetByCode);
    PC->BeginPlay();
    EXPECT_EQ(SetRes->GetString(), After) << Before;
  }
}

TEST_F(PlayerControllerTest, PickingFindsTheDynamicMaterialUnderTheCursor) {
  APawn* Pawn = PC->GetPawn();
  ASSERT_NE(Pawn, nullptr);
  auto* Camera = Pawn->AddComponent<UCameraComponent>("Camera");
  Pawn->SetRootComponent(Camera);
  AActor* Target = Engine.GetWorld()->SpawnActor<AActor>();
  auto* Mesh = Target->AddComponent<UProceduralMeshComponent>("Mesh");
  Target->SetRootComponent(Mesh);
  // The triangle lies in the plane X = 300 around the X axis, so the centre ray meets it and the
  // corner ray passes beside it. The last argument turns collision on, which the trace needs.
  Mesh->CreateMeshSection_LinearColor(0, {{300, -50, -50}, {300, 50, -50}, {300, 0, 50}}, {0, 1, 2}, {}, {}, {}, {}, {},
                                      {}, {}, true);
  auto* Material = NewObject<UMaterialInstanceDynamic>(Target);
  Mesh->SetMaterial(0, Material);

  const FVector2D Size = GEngine()->GameViewport->GetViewportSize();
  const FVector2D Centre{Size.X * 0.5, Size.Y * 0.5};
  EXPECT_EQ(PC->GetMaterialUnderScreenPosition(Centre), Material);
  EXPECT_EQ(PC->GetMaterialUnderScreenPosition({0, 0}), nullptr);
  // The content's own trace, by name: the hit comes back in its out parameter.
  FHitResult Hit;
  const auto Traced =
      PC->CallFunctionByName<bool(FVector2D, FHitResult&)>("GetHitResultUnderScreenPositionCustom", Centre, Hit);
  ASSERT_TRUE(Traced.has_value());
  EXPECT_TRUE(*Traced);
  EXPECT_EQ(Hit.GetComponent(), Mesh);
  EXPECT_EQ(Hit.FaceIndex, 0);
  FHitResult Miss;
  EXPECT_EQ(PC->CallFunctionByName<bool(FVector2D, FHitResult&)>("GetHitResultUnderScreenPositionCustom",
                                                                 FVector2D{0, 0}, Miss),
            std::optional<bool>(false));
  EXPECT_EQ(PC->TraceForMaterial(FTransform(FRotator(), FVector(0, 0, 0))), Material);
  // From X = -4800 the triangle at X = 300 is 5100 units away, just past the reach; from the
  // origin it is 300.
  EXPECT_EQ(PC->TraceForMaterial(FTransform(FRotator(), FVector(-4800, 0, 0))), nullptr) << "beyond 5000 units";
  // The mesh still lies under the centre, so null here comes from its empty material slot.
  Mesh->SetMaterial(0, nullptr);
  EXPECT_EQ(PC->GetMaterialUnderScreenPosition(Centre), nullptr);
}

TEST_F(PlayerControllerTest, CloudJobFoldersAreDeletedButFilesAreLeftAlone) {
  const std::filesystem::path Folder = Engine.GetSavedDir() / "CloudJobs" / "Job";
  std::filesystem::create_directories(Folder);
  const std::filesystem::path Zip = Engine.GetSavedDir() / "Job.zip";
  // The temporary stream closes at the end of this statement, so the file is complete and no
  // longer open when the delete is tried.
  std::ofstream(Zip) << "zip";
  PC->DeleteCompleteCloudJobFiles(Zip.string());
  EXPECT_TRUE(std::filesystem::exists(Zip));
  PC->DeleteCompleteCloudJobFiles(Folder.string());
  EXPECT_FALSE(std::filesystem::exists(Folder));
  // Recreated because the call above removed it; EndPlay must then take away the whole CloudJobs
  // folder, not just one job.
  std::filesystem::create_directories(Folder);
  PC->EndPlay(EEndPlayReason::Quit);
  EXPECT_FALSE(std::filesystem::exists(Engine.GetSavedDir() / "CloudJobs"));
}

}  // namespace
