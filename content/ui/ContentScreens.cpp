/*
 * Gives the log-in screen, pawn, controller and game mode their behaviour: signing in, placing the
 * camera and supplying the first subject. Handlers are registered by name in the RegisterFunctions
 * methods, so events and delegates can reach them. A sign-in begins with the auto-login event or,
 * in a cloud machine's unattended run, with the controller's BeginPlay, and both routes meet in
 * StartSignIn. Camera values from presets and sequence tracks land in one array that PlaceCamera
 * turns into a view. In the four-view layout the pawn's Tick can put a fixed view in its place.
 */
#include "content/ui/ContentScreens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "cloud/account/KelvoLogIn.h"
#include "content/camera/RenderFraming.h"
#include "content/camera/OpenFraming.h"
#include "content/ui/PawnAnimationFollow.h"
#include "engine/core/Log.h"
#include "engine/core/TerminalText.h"
#include "engine/framework/Engine.h"
#include "engine/framework/CineCameraComponent.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/World.h"
#include "model/SubjectActor.h"
#include "model/textures/ImporterTextureOpener.h"
#include "render/viewport/KelvoViewportClient.h"
#include "session/InstallationSettings.h"
#include "session/KelvoSubsystem.h"
#include "session/errors/ErrorManager.h"
#include "session/presets/CameraCurve.h"

KELVO_IMPLEMENT_CLASS(UWBP_LogIn, "WBP_LogIn_C", "/Game/UI/WBP_LogIn")
KELVO_IMPLEMENT_CLASS(UWBP_KelvoHUD, "WBP_KelvoHUD_C", "/Game/UI/WBP_KelvoHUD")
KELVO_IMPLEMENT_CLASS(UWBP_FatalError, "WBP_FatalError_C", "/Game/UI/WBP_FatalError")
KELVO_IMPLEMENT_CLASS(ABP_KelvoPawn, "BP_KelvoPawn_C", "/Game/Blueprints/BP_KelvoPawn")
KELVO_IMPLEMENT_CLASS(ABP_KelvoPC, "BP_KelvoPC_C", "/Game/Blueprints/BP_KelvoPC")
KELVO_IMPLEMENT_CLASS(ABP_KelvoGameMode, "BP_KelvoGameMode_C", "/Game/Blueprints/BP_KelvoGameMode")

// ---------------------------------------------------------------- log-in screen

namespace {

// One line for whoever started the run, then the run ends with 1. The reason
// may hold a service's text: it is escaped.
void EndUnattendedRun(const FString& Reason) {
  std::fprintf(stderr, "kelvo: %s\n", kelvo::str::EscapeForTerminal(Reason).c_str());
  if (UGameEngine* Engine = GEngine()) Engine->RequestExit(1);
}

// Tests the causes from the most basic up: pass phrase, then user name. What remains must be the
// password, which is why the last message names two possibilities. Call it only when credentials
// are missing, since it returns a reason in every case.
FString NoRememberedPasswordReason(const UKelvoSubsystem& Hub) {
  constexpr const char* Remedy = "run kelvo-remember-user with this installation's pass phrase first";
  if (!FInstallationSettings::Load().PassPhrase)
    return kelvo::str::Printf("no remembered password: this installation has no pass phrase (%s); %s",
                              FInstallationSettings::PassPhraseVariable, Remedy);
  if (Hub.GetSignIn().GetUserName().empty()) return kelvo::str::Printf("no remembered user: %s", Remedy);
  return kelvo::str::Printf("no remembered password for %s (none stored, or stored under another pass phrase): %s",
                            Hub.GetSignIn().GetUserName().c_str(), Remedy);
}

}  // namespace

void UWBP_LogIn::RegisterFunctions(UClass& Class) {
  // The event returns nothing while OnAutoLogin returns a bool, so a lambda stands between them
  // and drops the result.
  Class.AddFunction<void(UObject*)>(AutoLoginEvent,
                                    [](UObject* Self) { static_cast<UWBP_LogIn*>(Self)->OnAutoLogin(); });
  Class.AddMemberFunction("OnLogInFailed", &UWBP_LogIn::OnLogInFailed);
  Class.AddMemberFunction("OnSignInClicked", &UWBP_LogIn::OnSignInClicked);
  Class.AddMemberFunction("OnPasswordCommitted", &UWBP_LogIn::OnPasswordCommitted);
}

bool UWBP_LogIn::OnAutoLogin() {
  const UGameInstance* GameInstance = GetGameInstance();
  UKelvoSubsystem* Hub = GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
  if (!Hub) return false;
  if (!Hub->GetSignIn().HasCredentials()) {
    // An unattended run has nobody to type a password: without one it cannot sign in, so it ends.
    if (Hub->GetRunMode().IsAutomated()) EndUnattendedRun(NoRememberedPasswordReason(*Hub));
    return false;
  }
  KELVO_LOG(LogKelvoContent, Log, "Signing in with the remembered user");
  return StartSignIn(*Hub);
}

bool UWBP_LogIn::SignInAsRenderNode() {
  const UGameInstance* GameInstance = GetGameInstance();
  UKelvoSubsystem* Hub = GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
  if (!Hub) return false;
  const FInstallationSettings Settings = FInstallationSettings::Load();
  // Both halves are required: a user without a password ends the run just as an empty pair does.
  if (Settings.RenderNodeUser.empty() || Settings.RenderNodePassword.empty()) {
    EndUnattendedRun(kelvo::str::Printf(
        "a cloud machine signs in as the installation's render node, and none is set "
        "up (%s and %s)",
        FInstallationSettings::RenderNodeUserVariable, FInstallationSettings::RenderNodePasswordVariable));
    return false;
  }
  // StartSignIn is given no account, so the credentials must be in the hub before it is called.
  Hub->EnterCredentials(Settings.RenderNodeUser, Settings.RenderNodePassword);
  KELVO_LOG(LogKelvoContent, Log, "Signing in as the installation's render node");
  return StartSignIn(*Hub);
}

// True means only that a sign-in was started. Its failure is reported separately, through
// OnLogInFailed.
bool UWBP_LogIn::StartSignIn(UKelvoSubsystem& Hub) {
  UKelvoLogIn* Action = UKelvoLogIn::KelvoLogIn(&Hub);
  if (!Action) return false;
  // The handler is bound by its name, so this string must match the one registered in
  // RegisterFunctions.
  Action->OnFailure.AddDynamic(this, "OnLogInFailed");
  Action->Activate();
  return true;
}

void UWBP_LogIn::OnLogInFailed() {
  const UGameInstance* GameInstance = GetGameInstance();
  UKelvoSubsystem* Hub = GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
  if (!Hub) return;
  if (!Hub->GetRunMode().IsAutomated()) return ShowSignInFailure(*Hub);  // the screen stays for another try
  FString Reason = UKelvoApiBlueprintAsyncActionBase::GetLastFailureReason();
  // The action's own reason comes first, then the hub's latest log-in error. If both are empty,
  // the line says just that the sign-in failed.
  if (Reason.empty()) Reason = Hub->GetErrorManager()->GetRecentError(EErrorType::Login).ErrorMessage;
  EndUnattendedRun(Reason.empty() ? FString("sign-in failed") : "sign-in failed: " + Reason);
}

// ---------------------------------------------------------------- pawn

namespace {

// A view of a subject about 30 cm tall standing at the origin.
std::vector<float> DefaultCameraValues() {
  // Values not set below stay zero: yaw, the target's X and Y, and the focus offset among them.
  std::vector<float> Values(NumCameraCurves, 0.0f);
  Values[static_cast<size_t>(ECameraCurve::CC_Pitch)] = -10.0f;
  Values[static_cast<size_t>(ECameraCurve::CC_TargetZ)] = 15.0f;
  Values[static_cast<size_t>(ECameraCurve::CC_FocalLength)] = 35.0f;
  Values[static_cast<size_t>(ECameraCurve::CC_Distance)] = 120.0f;
  Values[static_cast<size_t>(ECameraCurve::CC_Aperture)] = 2.8f;
  return Values;
}

// The curve a track's property path drives, or -1.
int32 CurveOfPropertyPath(const FString& PropertyPath) {
  constexpr std::string_view Prefix = "CurrentCameraSettings.";
  if (!kelvo::str::StartsWithIgnoreCase(PropertyPath, Prefix)) return -1;
  FString Name = PropertyPath.substr(Prefix.size());
  // "CurrentCameraSettings.Location.X" has become "Location.X" here. Dropping the nine characters
  // of "Location." and prefixing "Target" gives "TargetX", which is then compared with the curve
  // names without regard to case.
  if (kelvo::str::StartsWithIgnoreCase(Name, "Location.")) Name = "Target" + Name.substr(9);
  for (int32 Curve = 0; Curve < NumCameraCurves; ++Curve)
    if (kelvo::str::EqualsIgnoreCase(GetCameraCurveName(Curve), Name)) return Curve;
  return -1;
}

}  // namespace

ABP_KelvoPawn::ABP_KelvoPawn() : CameraValues(DefaultCameraValues()) {
  UCineCameraComponent* Camera = AddComponent<UBP_KelvoCineCamera>("CineCamera");
  // With the camera as root, moving the actor moves the camera, and both PlaceCamera and
  // FollowFixedView work that way.
  SetRootComponent(Camera);
  AddComponent<UPawnAnimationFollowComponent>("AnimationFollow");
  AddComponent<UPawnOpenFramingComponent>("OpenFraming");
  // Comes last because it needs the root to move and the camera component to set the lens on.
  PlaceCamera();
}

void ABP_KelvoPawn::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction(SetCameraPresetValuesEvent, &ABP_KelvoPawn::OnSetCameraPresetValues);
  Class.AddMemberFunction(GetIsAutoFocusingEvent, &ABP_KelvoPawn::OnGetIsAutoFocusing);
  Class.AddMemberFunction(SetPawnCinematicModeEvent, &ABP_KelvoPawn::OnSetPawnCinematicMode);
}

void ABP_KelvoPawn::OnSetCameraPresetValues(const std::vector<float>& InValues, bool bSmartOrigin, bool bImmediate,
                                            bool bAutoFocus) {
  (void)bSmartOrigin, (void)bImmediate;  // no interpolation without a view to watch it
  // A list that is too short is refused whole, leaving the old view in place. This keeps the array
  // at least NumCameraCurves long, which the unchecked indexing in PlaceCamera and
  // SetMovieSceneFloatProperty relies on.
  if (InValues.size() < static_cast<size_t>(NumCameraCurves)) return;
  CameraValues = InValues;
  bAutoFocusing = bAutoFocus;
  PlaceCamera();
}

// Each value written moves the camera at once, so several tracks evaluated in one frame place it
// several times. A path that names no camera curve is ignored.
void ABP_KelvoPawn::SetMovieSceneFloatProperty(const FString& PropertyPath, float Value) {
  const int32 Curve = CurveOfPropertyPath(PropertyPath);
  if (Curve < 0) return;
  CameraValues[static_cast<size_t>(Curve)] = Value;
  PlaceCamera();
}

void ABP_KelvoPawn::PlaceCamera() {
  auto Value = [&](ECameraCurve Curve) { return static_cast<double>(CameraValues[static_cast<size_t>(Curve)]); };
  // An orbit: the camera sits Distance from the target, looking at it.
  const FRotator View(Value(ECameraCurve::CC_Pitch), Value(ECameraCurve::CC_Yaw), 0.0);
  const FVector Target(Value(ECameraCurve::CC_TargetX), Value(ECameraCurve::CC_TargetY),
                       Value(ECameraCurve::CC_TargetZ));
  const FVector Forward = FTransform(View).GetUnitAxis(EAxis::X);
  // With the default values, pitch -10 and distance 120 around a target at height 15, the camera
  // stands at about (-118, 0, 36) and looks slightly down.
  SetActorLocationAndRotation(Target - Forward * Value(ECameraCurve::CC_Distance), View);
  if (auto* Camera = FindComponentByClass<UCineCameraComponent>()) {
    Camera->SetCurrentFocalLength(static_cast<float>(Value(ECameraCurve::CC_FocalLength)));
    Camera->SetCurrentAperture(static_cast<float>(Value(ECameraCurve::CC_Aperture)));
    // Sharp throughout unless the preset auto-focuses: then on the target, moved by the offset.
    FCameraFocusSettings Focus = Camera->FocusSettings;
    Focus.FocusMethod = bAutoFocusing ? ECameraFocusMethod::Manual : ECameraFocusMethod::Disable;
    // The orbit puts the target exactly Distance ahead of the camera, so the same value serves as
    // focus distance without measuring the scene.
    Focus.ManualFocusDistance = static_cast<float>(Value(ECameraCurve::CC_Distance));
    Focus.FocusOffset = static_cast<float>(Value(ECameraCurve::CC_FocusOffset));
    Camera->SetFocusSettings(Focus);
  }
}

void ABP_KelvoPawn::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  FollowFixedView();
  if (const auto* Controller = GetController<AKelvoPC>())
    if (auto* Hud = Cast<UWBP_KelvoHUD>(Controller->GetHudWidget())) Hud->WatchScreenshot();
}

// The pawn's player is looked up in the game instance's list, and its position there selects the
// fixed view. When a needed object is missing, the layout is not the four-view one or no view
// exists for that position, the pawn keeps the view it has.
void ABP_KelvoPawn::FollowFixedView() {
  const auto* Controller = GetController<APlayerController>();
  const ULocalPlayer* Player = Controller ? Controller->GetLocalPlayer() : nullptr;
  const UWorld* World = GetWorld();
  const UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
  UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this);
  if (!Player || !Instance || !Hub || Hub->GetViewportLayout() != EViewportLayoutEnum::VL_Quad) return;
  const std::vector<ULocalPlayer*> Players = Instance->GetLocalPlayers();
  const auto Found = std::find(Players.begin(), Players.end(), Player);
  if (Found == Players.end()) return;
  auto* Subject = Cast<ASubjectActor>(Hub->GetCurrentSubject());
  const UGameViewportClient* Client = Instance->GetGameViewportClient();
  const FVector2D Window = Client ? Client->GetViewportSize() : FVector2D(1280, 720);
  // Player->Size is used as a share of the window, so the window's own shape counts too. Half the
  // width and half the height of 1280 by 720 give 640 / 360, about 1.78; full width and half
  // height give about 3.56. A zero height falls back to 1 instead of dividing by zero.
  const double Aspect =
      Player->Size.Y > 0 && Window.Y > 0 ? Player->Size.X * Window.X / (Player->Size.Y * Window.Y) : 1.0;
  // Without a subject a default-constructed box is passed, so the view is still asked for.
  const std::optional<FMinimalViewInfo> View = UKelvoViewportClient::GetFixedView(
      static_cast<int32>(Found - Players.begin()), Subject ? Subject->GetWorldBounds() : FBox(), Aspect);
  auto* Camera = FindComponentByClass<UCineCameraComponent>();
  if (!View || !Camera) return;
  bFixedView = true;
  // The fixed view goes straight to the actor and leaves CameraValues alone, so
  // OnGetCurrentCameraSettings still reports the orbit and not what this view shows.
  SetActorLocationAndRotation(View->Location, View->Rotation);
  Camera->ProjectionMode = View->ProjectionMode;
  Camera->SetOrthoWidth(View->OrthoWidth);
}

// ---------------------------------------------------------------- controller

ABP_KelvoPC::ABP_KelvoPC() {
  KelvoLogInClass = UWBP_LogIn::StaticClass();
  KelvoHudClass = UWBP_KelvoHUD::StaticClass();
  FatalErrorRemoverClass = UWBP_FatalError::StaticClass();
}

void ABP_KelvoPC::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction(EmptyViewportWidgetsEvent, &ABP_KelvoPC::OnEmptyViewportWidgets);
  Class.AddMemberFunction(GetCurrentCameraSettingsEvent, &ABP_KelvoPC::OnGetCurrentCameraSettings);
  Class.AddMemberFunction(NewColorPickerEvent, &ABP_KelvoPC::OnNewColorPicker);
}

void ABP_KelvoPC::BeginPlay() {
  Super::BeginPlay();
  const UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this);
  // Both conditions must hold. A cloud machine used by hand, or an unattended run elsewhere, does
  // not sign in as the render node.
  if (!Hub || !Hub->GetRunMode().IsCloudMachine() || !Hub->GetRunMode().IsAutomated()) return;
  // The log-in widget is asked for only after the base class has begun play. If there is none, or
  // it is of another class, no sign-in starts here.
  if (auto* LogIn = Cast<UWBP_LogIn>(GetLogInWidget())) LogIn->SignInAsRenderNode();
}

// Returns a copy, and an empty list when the controller holds no pawn of this class, so callers
// must check the size before indexing by ECameraCurve.
std::vector<float> ABP_KelvoPC::OnGetCurrentCameraSettings() const {
  const auto* Pawn = Cast<ABP_KelvoPawn>(GetPawn());
  return Pawn ? Pawn->CameraValues : std::vector<float>();
}

// ---------------------------------------------------------------- game mode

ABP_KelvoGameMode::ABP_KelvoGameMode() {
  PlayerControllerClass = ABP_KelvoPC::StaticClass();
  DefaultPawnClass = ABP_KelvoPawn::StaticClass();
}

void ABP_KelvoGameMode::BeginPlay() {
  Super::BeginPlay();
  UWorld* World = GetWorld();
  UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this);
  // Texture parameters of the look-development interface take image files.
  if (Hub) Hub->SetTextureOpener(std::make_shared<FImporterTextureOpener>(Hub));
  // A subject the hub already has is kept and no second one is spawned. The texture opener above
  // is set in either case.
  if (!World || !Hub || Hub->GetCurrentSubject()) return;
  if (ASubjectActor* Subject = World->SpawnActor<ASubjectActor>(ASubjectActor::StaticClass(), FName("SubjectActor"))) {
    // An alpha still keeps only this layer (the render passes' stencil layer).
    Subject->Layers.push_back(FName("SubjectLayer"));
    // Handed over only after its layer is added, so whoever reacts to the new subject finds it
    // complete.
    Hub->SetCurrentSubject(Subject);
  }
}
