#include "session/KelvoSubsystem.h"

#include <algorithm>

#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/PlatformTime.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/movie_pipeline/MoviePipelinePathTracing.h"
#include "session/CommandLineSettings.h"
#include "session/KelvoGameModeBase.h"

#ifndef KELVO_PROJECT_VERSION
// Used only when the build does not define the version itself.
#define KELVO_PROJECT_VERSION "1.0.0.0"
#endif

// Held weakly, so the pointer does not dangle once the world is destroyed.
TWeakObjectPtr<UWorld> CachedGameWorld;

KELVO_IMPLEMENT_CLASS(UKelvoSubsystem, "KelvoSubsystem", "/Script/KELVO")

UKelvoSubsystem::UKelvoSubsystem() = default;

// The watch has to end before the hub goes, or a later file change could call into a destroyed
// object.
UKelvoSubsystem::~UKelvoSubsystem() { StopWatchingSettingsFile(); }

void UKelvoSubsystem::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("SetMode", &UKelvoSubsystem::SetMode);
  Class.AddMemberFunction("SetSelectedObject", &UKelvoSubsystem::SetSelectedObject);
  Class.AddMemberFunction("SignUserIn", &UKelvoSubsystem::SignUserIn);
  Class.AddMemberFunction("SignUserOut", &UKelvoSubsystem::SignUserOut);
  Class.AddMemberFunction("SetShowLights", &UKelvoSubsystem::SetShowLights);
  Class.AddMemberFunction("SetViewportLayout", &UKelvoSubsystem::SetViewportLayout);
  Class.AddMemberFunction("BroadcastOnMenuItemClicked", &UKelvoSubsystem::BroadcastOnMenuItemClicked);
  Class.AddMemberFunction("SaveUserSettingsToFirebase", &UKelvoSubsystem::SaveUserSettingsToFirebase);
  // The pure getters, as the content calls them.
  Class.AddFunction<UKelvoSubsystem*(UObject*)>("Get", [](UObject*) { return Get(); });
  Class.AddMemberFunction("GetSettings", &UKelvoSubsystem::GetSettings);
  Class.AddMemberFunction("GetShowLights", &UKelvoSubsystem::GetShowLights);
  Class.AddMemberFunction("GetSelectedObject", &UKelvoSubsystem::GetSelectedObject);
  Class.AddMemberFunction("GetViewportLayout", &UKelvoSubsystem::GetViewportLayout);
  Class.AddMemberFunction("GetCurrentSubject", &UKelvoSubsystem::GetCurrentSubject);
  Class.AddMemberFunction("GetCurrentSceneRowName", &UKelvoSubsystem::GetCurrentSceneRowName);
  Class.AddMemberFunction("GetCurrentModelFileName", &UKelvoSubsystem::GetCurrentModelFileName);
  Class.AddMemberFunction("IsAutomatedRendering", &UKelvoSubsystem::IsAutomatedRendering);
  Class.AddMemberFunction("HasAutomatedRenderingStarted", &UKelvoSubsystem::HasAutomatedRenderingStarted);
  Class.AddMemberFunction("IsRunningCloudMachine", &UKelvoSubsystem::IsRunningCloudMachine);
  Class.AddMemberFunction("IsAutoLoginAllowed", &UKelvoSubsystem::IsAutoLoginAllowed);
  Class.AddFunction<bool(UObject*)>("IsRayTracingEnabled", [](UObject*) { return IsRayTracingEnabled(); });
  Class.AddFunction<bool(UObject*)>("IsWithEditor", [](UObject*) { return IsWithEditor(); });
  Class.AddFunction<bool(UObject*)>("IsWithPathTracing", [](UObject*) { return IsWithPathTracing(); });
  Class.AddFunction<FText(UObject*)>("GetVersionText", [](UObject*) { return GetVersionText(); });
  Class.AddFunction<bool(UObject*, const FBox&)>("IsValid", [](UObject*, const FBox& Box) { return IsValid(Box); });
  Class.AddFunction<void(UObject*, std::vector<FName>&)>("SortNames",
                                                         [](UObject*, std::vector<FName>& Names) { SortNames(Names); });
  Class.AddFunction<FText(UObject*, const FName&, bool)>(
      "NameToDisplayText", [](UObject*, const FName& Name, bool bIsBool) { return NameToDisplayText(Name, bIsBool); });
  RegisterPresetFunctions(Class);
  RegisterCompositionFunctions(Class);
  RegisterSessionFunctions(Class);
  RegisterRowFunctions(Class);
  RegisterLightRigFunctions(Class);
  RegisterCameraFitFunctions(Class);
  RegisterUserFileFunctions(Class);
  RegisterRenderJobFunctions(Class);
  RegisterErrorFunctions(Class);
  RegisterFileFunctions(Class);
}

void UKelvoSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  CachedGameWorld.Reset();
  RunMode = FKelvoRunMode::Started(FParse::Param(FCommandLine::Get(), "Cloud"));
  ReadSettingsFile();
  ParseCommandLine(AccessLevel(ESettingsLevelEnum::SL_CommandLine));
  if (!RunMode.ReadsLocalUserFile()) return;
  ReadLocalUserFile();
}

void UKelvoSubsystem::Deinitialize() {
  SaveGame();
  Super::Deinitialize();
}

// Goes through the engine's game instance, so it needs no context object; it gives null while
// there is no engine or game instance.
UKelvoSubsystem* UKelvoSubsystem::Get() {
  UGameInstance* GameInstance = GEngine() ? GEngine()->GetGameInstance() : nullptr;
  return GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
}

UKelvoSubsystem* UKelvoSubsystem::Get(const UObject* WorldContextObject) {
  const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  const UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  return GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
}

FKelvoSettings& UKelvoSubsystem::AccessLevel(ESettingsLevelEnum SettingsLevel) {
  return SettingsLevels.Access(SettingsLevel);
}

// Returns a copy, so edits to its plain fields do not reach the level, though the preset pointers
// in its maps are shared. Asking for an absent level creates it, after which HasLevel is true for
// it.
FKelvoSettings UKelvoSubsystem::GetSettings(ESettingsLevelEnum SettingsLevel) { return AccessLevel(SettingsLevel); }

bool UKelvoSubsystem::GetShowLights() const { return GetCompositedSettings().ShowLights.value_or(false); }

void UKelvoSubsystem::SetShowLights(bool bShow, ESettingsLevelEnum SettingsLevel) {
  FKelvoSettings& Level = AccessLevel(SettingsLevel);
  // The test is against this level, not the composed value. An unset level differs from both true
  // and false, so a first call with false is stored and recomposed.
  if (Level.ShowLights.has_value() && *Level.ShowLights == bShow) return;
  Level.ShowLights = bShow;
  CompositeSettings();
}

// A change from the default mode only broadcasts; a change from any other mode saves the profile
// first. Mode is already the new one in both steps.
void UKelvoSubsystem::SetMode(EKelvoModeEnum NewMode) {
  if (NewMode == Mode) return;
  const EKelvoModeEnum Previous = Mode;
  Mode = NewMode;
  if (Previous != EKelvoModeEnum::Mode_Default) SaveUserSettingsToFirebase();
  OnModeChanged.Broadcast(Previous, NewMode);
}

// With A selected, passing A broadcasts (A, null) and passing B broadcasts (A, B). The selection
// is held weakly, so a destroyed object counts as no selection.
void UKelvoSubsystem::SetSelectedObject(UObject* Object) {
  UObject* Previous = SelectedObject.Get();
  // Selecting the selected object again deselects it.
  UObject* NewSelection = (Object == Previous) ? nullptr : Object;
  // Passing null with nothing selected changes nothing, so no event goes out.
  if (!NewSelection && !Previous) return;
  SelectedObject = NewSelection;
  OnSelectedObjectChanged.Broadcast(Previous, NewSelection);
}

void UKelvoSubsystem::SetViewportLayout(const UObject* WorldContextObject, EViewportLayoutEnum InViewportLayout) {
  // Stored before the world is looked up, so the layout is remembered even when the players cannot
  // be adjusted.
  ViewportLayout = InViewportLayout;
  UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  if (!World) {
    KELVO_LOG(LogKelvo, Warning, "SetViewportLayout: no world for the context object");
    return;
  }
  UGameInstance* GameInstance = World->GetGameInstance();
  if (!GameInstance) return;
  if (InViewportLayout == EViewportLayoutEnum::VL_Quad) {
    while (GameInstance->GetLocalPlayers().size() < 4) {
      FString Error;
      // A failed creation leaves the count unchanged, so without this exit the loop would never
      // end.
      if (!GameInstance->CreateLocalPlayer(-1, Error, true)) break;
    }
  } else {
    auto Players = GameInstance->GetLocalPlayers();
    // Walks a copy of the list from the back, so four players lose indices 3, 2 and 1 and the
    // first player stays.
    for (std::size_t Index = Players.size(); Index > 1; --Index) GameInstance->RemoveLocalPlayer(Players[Index - 1]);
  }
  if (UGameViewportClient* Viewport = GEngine()->GameViewport) Viewport->LayoutPlayers();
}

void UKelvoSubsystem::SignUserIn(FString InUserID) {
  if (!SignInState.Begin(std::move(InUserID))) {
    // An empty or repeated token means the account service has nothing new for us.
    if (APlayerController* Controller = UGameplayStatics::GetPlayerController(CachedGameWorld.Get(), 0))
      Controller->ConsoleCommand("quit", true);
    return;
  }
  OnUserSignedIn.Broadcast(true);
}

void UKelvoSubsystem::SignUserOut() {
  if (!SignInState.IsSignedIn()) return;
  if (Mode != EKelvoModeEnum::Mode_Default) {
    const EKelvoModeEnum Previous = Mode;
    Mode = EKelvoModeEnum::Mode_Default;
    SaveUserSettingsToFirebase();
    OnModeChanged.Broadcast(Previous, EKelvoModeEnum::Mode_Default);
  }
  if (UObject* Previous = SelectedObject.Get()) {
    SelectedObject.Reset();
    OnSelectedObjectChanged.Broadcast(Previous, nullptr);
  }
  SignInState.End();
  SettingsLevels.Clear();
  JobBook.ResetUserJobs();
  Sessions.Empty();
  // The next user's content-pack filter applies to every cached row.
  PackRows.MarkStale();
  OnUserSignedIn.Broadcast(false);
}

void UKelvoSubsystem::SortNames(std::vector<FName>& NameArray) {
  // The stable sort keeps names that compare equal in their original order.
  std::stable_sort(NameArray.begin(), NameArray.end(),
                   [](const FName& A, const FName& B) { return A.LexicalCompare(B) < 0; });
}

FText UKelvoSubsystem::NameToDisplayText(const FName& Name, const bool bIsBool) {
  // The text is made from the name itself and is not subject to translation.
  return FText::AsCultureInvariant(kelvo::str::NameToDisplayString(Name.ToString(), bIsBool));
}

FText UKelvoSubsystem::GetVersionText() { return FText::FromString(KELVO_PROJECT_VERSION); }

// Ray tracing here is the CPU path tracer.
bool UKelvoSubsystem::IsRayTracingEnabled() { return IsMoviePipelinePathTracerAvailable(); }

void UKelvoSubsystem::SaveUserSettingsToFirebase() {
  // A profile being read would be saved half-read.
  if (bReadingProfile) return;
  const bool bSignedIn = !SignInState.GetUserUID().empty() && SignInState.IsFullySignedIn();
  if (!bSignedIn || RunMode.IsAutomated() || !JobBook.GetSequences().empty()) return;
  UWorld* World = GetWorld();
  if (auto* GameMode = Cast<AKelvoGameModeBase>(World ? World->GetAuthGameMode() : nullptr)) GameMode->SaveSettings();
  // What was saved to the account is on disk too, should the program end abruptly.
  SaveGame();
}
