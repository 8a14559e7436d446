/*
 * Moves the player between the log-in screen, the HUD and the fatal error box, and matches the
 * input mode to what is shown. Each screen sits in a weak slot that is emptied before it is
 * filled. BeginPlay subscribes to the hub and to console variables; from then on a sign-in leads
 * through OnUserSignIn to GoToMainHUD, which composes the settings and may start an unattended
 * run. The rest serves the content on request: colour space, picking of materials, cinematic mode
 * and camera presets.
 */
#include "session/player/KelvoPC.h"

#include <type_traits>

#include "engine/core/ConsoleManager.h"
#include "engine/core/FileManager.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/PrimitiveComponent.h"
#include "engine/framework/UserInterfaceSettings.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "engine/widgets/Widget.h"
#include "session/KelvoSubsystem.h"
#include "session/RenderJobNames.h"
#include "session/errors/ErrorManager.h"
#include "session/player/KelvoPawn.h"
#include "session/services/KelvoScreens.h"

KELVO_IMPLEMENT_CLASS(AKelvoPC, "KelvoPC", "/Script/KELVO")

namespace {

// Complex traces that report the face, so that the face's material can be found.
FCollisionQueryParams PickingParams() {
  FCollisionQueryParams Params(FName("KelvoPicking"), true);
  Params.bReturnFaceIndex = true;
  return Params;
}

// Removes the widget from the viewport and clears the slot.
void RemoveSlot(TWeakObjectPtr<UUserWidget>& Slot) {
  // The slot is weak, so the widget may already be gone; the slot is cleared either way.
  if (UUserWidget* Widget = Slot.Get()) Widget->RemoveFromParent();
  Slot.Reset();
}

// Steps 2 to 5 of a slot: a fresh widget of Class, which must be a widget
// implementing the slot's screen interface Screen, in the viewport.
template <class Screen>
void FillSlot(AKelvoPC* Owner, TWeakObjectPtr<UUserWidget>& Slot, UClass* Class, bool bExtraCondition = true) {
  // A failed check here or below leaves the slot empty, as the old widget was removed beforehand.
  if (!Class || !Class->IsChildOf(UUserWidget::StaticClass()) || !bExtraCondition) return;
  UUserWidget* Widget = Cast<UUserWidget>(CreateWidget(Owner, Class));
  if (!Widget) return;
  // Screen is void for a slot that asks for no interface. For the others the class check above is
  // not enough, since a widget class can derive from UUserWidget without implementing the screen.
  if constexpr (!std::is_void_v<Screen>) {
    if (!dynamic_cast<Screen*>(Widget)) {
      Widget->RemoveFromParent();
      return;
    }
  }
  // Stored before the widget enters the viewport, so code that runs during that step already finds
  // it in its slot.
  Slot = Widget;
  Widget->AddToViewport(0);
}

// Null for an empty slot too, because a dynamic_cast of null gives null.
template <class Screen>
Screen* ScreenOf(const TWeakObjectPtr<UUserWidget>& Slot) {
  return dynamic_cast<Screen*>(Slot.Get());
}

}  // namespace

// The texts are the names under which the members are found at run time. A member can be renamed
// in C++ alone, but changing its text breaks those who call it by name.
void AKelvoPC::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("AddRemoveLogInScreen", &AKelvoPC::AddRemoveLogInScreen);
  Class.AddMemberFunction("AddRemoveKelvoHUD", &AKelvoPC::AddRemoveKelvoHUD);
  Class.AddMemberFunction("AddRemoveFatalErrorBox", &AKelvoPC::AddRemoveFatalErrorBox);
  Class.AddMemberFunction("GoToLogIn", &AKelvoPC::GoToLogIn);
  Class.AddMemberFunction("GoToMainHUD", &AKelvoPC::GoToMainHUD);
  Class.AddMemberFunction("GoToFatalErrorBox", &AKelvoPC::GoToFatalErrorBox);
  Class.AddMemberFunction("GetFatalErrorMessage", &AKelvoPC::GetFatalErrorMessage);
  Class.AddMemberFunction("SetUIInputMode", &AKelvoPC::SetUIInputMode);
  Class.AddMemberFunction("SetDefaultGameInputMode", &AKelvoPC::SetDefaultGameInputMode);
  Class.AddMemberFunction("GetHitResultUnderScreenPositionCustom", &AKelvoPC::GetHitResultUnderScreenPositionCustom);
  Class.AddMemberFunction("GetMaterialUnderScreenPosition", &AKelvoPC::GetMaterialUnderScreenPosition);
  Class.AddMemberFunction("TraceForMaterial", &AKelvoPC::TraceForMaterial);
  Class.AddMemberFunction("UpdateColorSpace", &AKelvoPC::UpdateColorSpace);
  Class.AddMemberFunction("SetCameraPresetValues", &AKelvoPC::SetCameraPresetValues);
  Class.AddMemberFunction("DeleteCompleteCloudJobFiles", &AKelvoPC::DeleteCompleteCloudJobFiles);
}

// Null as soon as the world, the game instance or the hub is absent, so callers test the result
// before use.
UKelvoSubsystem* AKelvoPC::GetHub() const {
  const UWorld* World = GetWorld();
  const UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  return GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
}

// ---------------------------------------------------------------- screens

void AKelvoPC::AddRemoveLogInScreen(bool bAdd) {
  RemoveSlot(KelvoLogIn);
  if (bAdd) FillSlot<IKelvoLogInScreen>(this, KelvoLogIn, KelvoLogInClass);
}

void AKelvoPC::AddRemoveKelvoHUD(bool bAdd) {
  RemoveSlot(KelvoHUD);
  if (!bAdd) return;
  const UKelvoSubsystem* Hub = GetHub();
  // An automated run gets no HUD, and neither does a controller without a hub; an earlier HUD has
  // been removed by then in both cases.
  FillSlot<IKelvoHudScreen>(this, KelvoHUD, KelvoHudClass, Hub && !Hub->GetRunMode().IsAutomated());
}

void AKelvoPC::AddRemoveFatalErrorBox(bool bAdd) {
  RemoveSlot(FatalErrorRemover);
  // The box needs no screen interface, so any widget class will do.
  if (bAdd) FillSlot<void>(this, FatalErrorRemover, FatalErrorRemoverClass);
}

void AKelvoPC::GoToLogIn() {
  SetUIInputMode();
  FireEmptyViewportWidgets();
  RemoveSlot(KelvoHUD);
  // Replaces a log-in screen that is already up with a fresh one, so nothing typed into the old
  // one stays.
  AddRemoveLogInScreen(true);
}

void AKelvoPC::GoToMainHUD() {
  // The screens and the input mode change even without a hub; only the steps after the null check
  // depend on it.
  RemoveSlot(KelvoLogIn);
  AddRemoveKelvoHUD(true);
  SetDefaultGameInputMode();
  UKelvoSubsystem* Hub = GetHub();
  if (!Hub) return;
  // Marked and composed before the checks below, which judge the hub as it stands.
  Hub->MarkFullySignedIn();
  Hub->CompositeSettings();
  // Whichever of a sign-in and GoToMainHUD comes first starts the run, once.
  if (Hub->GetRunMode().IsAutomated() && !Hub->HasAutomatedRenderingStarted()) {
    // Marked before the jobs are checked or started. Coming here again during the run does not
    // start them twice, and a run refused by the check is not tried again.
    Hub->MarkAutomatedRenderingStarted();
    const std::vector<FRenderJob>& Jobs = Hub->BatchRenderJobsSettingsFile;
    // A job that names what this user does not have would render something else as a success.
    if (!Jobs.empty() && !kelvo::session::CheckUnattendedRun(*Hub, Jobs)) return;
    // An empty list skips the check above and is still handed over.
    Hub->RenderJobs(Jobs);
    return;
  }
  // An empty studio is no way to tell the user that the account gave nothing to show.
  if (const FString Why = kelvo::session::WhyProfileCannotRender(*Hub); !Why.empty()) {
    KELVO_LOG(LogKelvo, Warning, "%s", Why.c_str());
    UErrorManager* Errors = Hub->GetErrorManager();
    // Compared with the latest log-in error, so coming back to the HUD with the same problem does
    // not pile up equal messages. The log line above is written each time.
    if (Errors->GetRecentError(EErrorType::Login).ErrorMessage != Why) Errors->AddNewError(EErrorType::Login, Why);
  }
}

// Clears both other slots so that the box stands alone. The input mode is left as it was.
void AKelvoPC::GoToFatalErrorBox() {
  RemoveSlot(KelvoLogIn);
  RemoveSlot(KelvoHUD);
  AddRemoveFatalErrorBox(true);
}

void AKelvoPC::OnUserSignIn(bool bSignIn) {
  if (bSignIn)
    GoToMainHUD();
  else
    GoToLogIn();
}

void AKelvoPC::RenderJobsStartFinish(bool bStart) {
  if (bStart) {
    // The HUD stays on screen beside the render's progress, but takes no input until the jobs are done.
    if (UUserWidget* Hud = KelvoHUD.Get()) Hud->SetVisibility(ESlateVisibility::HitTestInvisible);
    // Comes after the HUD was made untouchable and before the input mode changes, so leftover
    // popups do not stay open over a running render.
    FireEmptyViewportWidgets();
    SetUIInputMode();
    return;
  }
  if (UUserWidget* Hud = KelvoHUD.Get()) {
    // The HUD's root lets clicks through to the scene while its child widgets take them again.
    Hud->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
    if (IKelvoHudScreen* Screen = ScreenOf<IKelvoHudScreen>(KelvoHUD)) Screen->RenderJobsFinished();
  }
  // In an automated run this still ends in the UI-only mode, since SetDefaultGameInputMode makes
  // that choice itself.
  SetDefaultGameInputMode();
}

// ---------------------------------------------------------------- start-up and end

void AKelvoPC::ReceivedPlayer() {
  Super::ReceivedPlayer();
  // BeginPlay looks in this slot for the screen that logs in automatically; if the slot is empty
  // then, no automatic log-in takes place.
  AddRemoveLogInScreen(true);
}

void AKelvoPC::BeginPlay() {
  Super::BeginPlay();
  SetUIInputMode();
  IConsoleManager& Console = IConsoleManager::Get();
  // The callbacks hold a weak pointer, so a variable that changes after the controller is gone
  // does nothing.
  const TWeakObjectPtr<AKelvoPC> WeakThis(this);
  if (IConsoleVariable* ColorSpace = Console.FindConsoleVariable("KELVO.ColorSpace")) {
    ColorSpaceCallback = ColorSpace->AddOnChanged([WeakThis](IConsoleVariable*) {
      if (AKelvoPC* Self = WeakThis.Get()) Self->ApplyColorSpace();
    });
    // The callback reports only later changes, so the present value is applied once by hand.
    ApplyColorSpace();
  }
  if (IConsoleVariable* UIScale = Console.FindConsoleVariable("KELVO.UIScale")) {
    UIScaleCallback = UIScale->AddOnChanged([WeakThis](IConsoleVariable*) {
      if (AKelvoPC* Self = WeakThis.Get()) Self->ApplyUIScale();
    });
    ApplyUIScale();
  }
  // For example "1920x1080w" is kept, while "1920x1080f" or a bare "1920x1080" gives way to
  // "1280x720w".
  if (IConsoleVariable* SetRes = Console.FindConsoleVariable("r.setres")) {
    // A windowed resolution chosen before stays; anything else becomes windowed.
    if (!kelvo::str::EndsWithIgnoreCase(SetRes->GetString(), "w")) SetRes->Set("1280x720w", ECVF_SetByCode);
  }
  if (UKelvoSubsystem* Hub = GetHub()) {
    // The old handle is dropped before binding again, so a repeated BeginPlay does not make one
    // sign-in run the handler twice.
    Hub->OnUserSignedIn.Remove(SignInHandle);
    SignInHandle = Hub->OnUserSignedIn.AddUObject(this, &AKelvoPC::OnUserSignIn);
    Hub->OnRenderJobsStartFinish.Remove(RenderJobsHandle);
    RenderJobsHandle = Hub->OnRenderJobsStartFinish.AddUObject(this, &AKelvoPC::RenderJobsStartFinish);
    // Comes after both subscriptions: if the log-in reports at once, OnUserSignIn is already
    // bound. A cloud machine does not log in this way.
    if (!Hub->GetRunMode().IsCloudMachine())
      if (IKelvoLogInScreen* LogIn = ScreenOf<IKelvoLogInScreen>(KelvoLogIn)) LogIn->AutoLogin();
  }
}

void AKelvoPC::EndPlay(EEndPlayReason EndPlayReason) {
  IConsoleManager& Console = IConsoleManager::Get();
  // The variables are looked up again rather than kept, and one that does not exist is skipped as
  // in BeginPlay.
  if (IConsoleVariable* ColorSpace = Console.FindConsoleVariable("KELVO.ColorSpace"))
    ColorSpace->RemoveOnChanged(ColorSpaceCallback);
  if (IConsoleVariable* UIScale = Console.FindConsoleVariable("KELVO.UIScale"))
    UIScale->RemoveOnChanged(UIScaleCallback);
  // Runs for each end reason, so files under "CloudJobs" must not be counted on after play ends.
  DeleteCompleteCloudJobFiles(FPaths::Combine(FPaths::ProjectSavedDir(), "CloudJobs"));
  Super::EndPlay(EndPlayReason);
}

void AKelvoPC::DeleteCompleteCloudJobFiles(FString InZipLocation) {
  // An empty or missing path does nothing; otherwise the folder goes with its whole tree.
  if (!InZipLocation.empty() && FPaths::DirectoryExists(InZipLocation))
    IFileManager::Get().DeleteDirectory(InZipLocation, false, true);
}

// ---------------------------------------------------------------- input modes

void AKelvoPC::SetUIInputMode() {
  FInputModeUIOnly Mode;
  Mode.SetWidgetToFocus(nullptr).SetLockMouseToViewportBehavior(EMouseLockMode::DoNotLock);
  SetInputMode(Mode);
}

void AKelvoPC::SetDefaultGameInputMode() {
  const UKelvoSubsystem* Hub = GetHub();
  // GameAndUI input is for an interactive session; without a hub, or in an automated run, the
  // viewport gets no game input.
  if (!Hub || Hub->GetRunMode().IsAutomated()) {
    SetUIInputMode();
    return;
  }
  FInputModeGameAndUI Mode;
  Mode.SetWidgetToFocus(nullptr)
      .SetLockMouseToViewportBehavior(EMouseLockMode::DoNotLock)
      .SetHideCursorDuringCapture(false);
  SetInputMode(Mode);
}

// ---------------------------------------------------------------- colour space and UI scale

FOpenColorIODisplayConfiguration AKelvoPC::MakeDisplayConfiguration(int32 Value, UOpenColorIOConfiguration* Config) {
  FOpenColorIODisplayConfiguration Out;
  if (Value <= 0) return Out;
  Out.bIsEnabled = true;
  Out.ColorConfiguration.ConfigurationSource = Config;
  Out.ColorConfiguration.SourceColorSpace = {"Utility - Linear - sRGB", 0, "Utility"};
  static const char* const Destinations[] = {"Output - sRGB", "Output - Rec.709", "ACES - ACES2065-1", "ACES - ACEScg"};
  // Values count from 1 and the array from 0, hence the minus one: 2 reads entry 1, "Output -
  // Rec.709". The bound of 4 matches the array's length and has to grow with it.
  Out.ColorConfiguration.DestinationColorSpace = {Value <= 4 ? FString(Destinations[Value - 1]) : FString("None"),
                                                  Value, "ACES"};
  return Out;
}

void AKelvoPC::ApplyColorSpace() {
  const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("KELVO.ColorSpace");
  if (Variable) UpdateColorSpace(MakeDisplayConfiguration(Variable->GetInt(), ColorConfigACES));
}

void AKelvoPC::UpdateColorSpace(const FOpenColorIODisplayConfiguration& NewConfiguration) {
  const UGameEngine* Engine = GEngine();
  // The configuration is stored per viewport, so without one there is nothing to attach it to.
  if (!Engine || !Engine->GameViewport) return;
  // Assigns through the returned reference, so a second call overwrites the viewport's entry
  // instead of adding another.
  FOpenColorIODisplayManager::Get().FindOrAddDisplayConfiguration(Engine->GameViewport) = NewConfiguration;
}

void AKelvoPC::ApplyUIScale() {
  const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("KELVO.UIScale");
  if (!Variable) return;
  const float Scale = Variable->GetFloat();
  UUserInterfaceSettings* Settings = UUserInterfaceSettings::GetMutable();
  // Zero and negative scales are ignored and the last good one stays; an equal value is not
  // written again.
  if (Scale > 0.0f && Scale != Settings->ApplicationScale) Settings->ApplicationScale = Scale;
}

// ---------------------------------------------------------------- picking

bool AKelvoPC::GetHitResultUnderScreenPositionCustom(const FVector2D InScreenPos, FHitResult& OutHitResult) const {
  return GetHitResultAtScreenPosition(InScreenPos, ECollisionChannel::ECC_Visibility, PickingParams(), OutHitResult);
}

UMaterialInstanceDynamic* AKelvoPC::MaterialOfHit(const FHitResult& Hit) const {
  const UPrimitiveComponent* Component = Hit.GetComponent();
  // Tested before the component is asked, as a hit without a blocking component has no face to
  // look up.
  if (!Hit.bBlockingHit || !Component) return nullptr;
  // Needed only as an output argument; its value is not used.
  int32 SectionIndex = -1;
  // The cast gives null for a material that is not a dynamic instance, so a hit on a plain
  // material looks like no hit to the caller.
  return Cast<UMaterialInstanceDynamic>(Component->GetMaterialFromCollisionFaceIndex(Hit.FaceIndex, SectionIndex));
}

UMaterialInstanceDynamic* AKelvoPC::GetMaterialUnderScreenPosition(const FVector2D InScreenPos) const {
  FHitResult Hit;
  if (!GetHitResultUnderScreenPositionCustom(InScreenPos, Hit)) return nullptr;
  return MaterialOfHit(Hit);
}

UMaterialInstanceDynamic* AKelvoPC::TraceForMaterial(const FTransform& InTraceStartTrans) const {
  const UWorld* World = GetWorld();
  if (!World) return nullptr;
  const FVector Start = InTraceStartTrans.GetLocation();
  // The direction comes from the rotation alone, so the scale of the given transform has no effect
  // on the length. An unrotated start at (100, 0, 50) ends at (5100, 0, 50).
  const FVector End = Start + FTransform(InTraceStartTrans.Rotator()).GetUnitAxis(EAxis::X) * 5000.0;
  FHitResult Hit;
  if (!World->LineTraceSingleByChannel(Hit, Start, End, ECollisionChannel::ECC_Visibility, PickingParams()))
    return nullptr;
  return MaterialOfHit(Hit);
}

// ---------------------------------------------------------------- cinematic mode and camera

void AKelvoPC::SetCinematicMode(bool bInCinematicMode, bool bHidePlayer, bool bAffectsHUD, bool bAffectsMovement,
                                bool bAffectsTurning) {
  (void)bAffectsHUD;  // the HUD is the content's; nothing is passed on to a client side
  bCinematicMode = bInCinematicMode;
  // The hide request counts only while the mode is on; switching it off clears the flag whatever
  // bHidePlayer says.
  bHidePawnInCinematicMode = bCinematicMode && bHidePlayer;
  // Entering without bHidePlayer leaves the pawn's visibility alone, while leaving the mode shows
  // the pawn again in each case.
  if (APawn* Pawn = GetPawn()) {
    if (bCinematicMode && bHidePawnInCinematicMode)
      Pawn->SetActorHiddenInGame(true);
    else if (!bCinematicMode)
      Pawn->SetActorHiddenInGame(false);
  }
  // The base class gets only movement and turning; hiding the pawn has been dealt with above.
  APlayerController::SetCinematicMode(bInCinematicMode, bAffectsMovement, bAffectsTurning);
}

void AKelvoPC::SetCameraPresetValues(const std::vector<float>& InValues, bool bSmartOrigin, bool bImmediate,
                                     bool bAutoFocus) {
  // The work is done by the pawn's event, found by name. A missing pawn or one of another class
  // makes this a no-op.
  if (AKelvoPawn* Pawn = Cast<AKelvoPawn>(GetPawn()))
    Pawn->CallFunctionByName<void(const std::vector<float>&, bool, bool, bool)>(
        AKelvoPawn::SetCameraPresetValuesEvent, InValues, bSmartOrigin, bImmediate, bAutoFocus);
}
