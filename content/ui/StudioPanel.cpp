/*
 * Shows the session's choices as lists of buttons, applies the one clicked, and starts a movie
 * render or a cloud still. Refresh is the centre: it asks OptionsOf for each list, compares it
 * with the copy kept in Shown and rebuilds only what differs. It runs when the panel opens, after
 * a click has gone through Choose, and on the hub's change events while the panel is active.
 * BuildWidgetTree must have made the named boxes first, since Refresh skips a box it cannot find.
 */
#include "content/ui/StudioPanel.h"

#include <algorithm>
#include <filesystem>
#include <type_traits>

#include "content/ui/CloudJobSend.h"
#include "engine/core/ConsoleManager.h"
#include "engine/core/DateTime.h"
#include "engine/core/Paths.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/World.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "model/SubjectActor.h"
#include "model/colorways/Colorway.h"
#include "session/KelvoSubsystem.h"
#include "session/player/KelvoPC.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoAnimation.h"
#include "session/presets/KelvoLightRig.h"

KELVO_IMPLEMENT_CLASS(UWBP_StudioPanel, "WBP_StudioPanel_C", "/Game/UI/Panels/WBP_StudioPanel")

namespace {

using EChoice = UWBP_StudioPanel::EChoice;

struct FChooser {
  EChoice Which;
  const char* Caption;
  const char* Box;
};
// Row order is the order on the panel. BoxOf searches by Which and Shown is indexed by the enum
// value, so rows can be moved without touching either.
constexpr FChooser Choosers[] = {
    // The environment first: the choice made most often.
    {EChoice::Hdr, "HDR environment", "HdrOptions"},
    {EChoice::Scene, "Scene", "SceneOptions"},
    {EChoice::LightRig, "Light rig", "LightRigOptions"},
    {EChoice::CameraPreset, "Camera preset", "CameraPresetOptions"},
    {EChoice::Colorway, "Colourway", "ColorwayOptions"},
    {EChoice::Animation, "Camera animation", "AnimationOptions"},
};

UKelvoSubsystem* HubOf(const UUserWidget& Widget) { return UKelvoSubsystem::Get(&Widget); }

template <class T>
FString KeyText(const T& Key) {
  // The branch not taken is discarded at compile time, so a key type without ToString still
  // compiles.
  if constexpr (std::is_same_v<T, FName>)
    return Key.ToString();
  else
    return Key;
}

// Map entries as options, sorted by what they show.
template <class Map, class Name>
std::vector<UWBP_StudioPanel::FOption> Options(const Map& Entries, const FString& Current, Name&& NameOf) {
  std::vector<UWBP_StudioPanel::FOption> Out;
  for (const auto& [Key, Value] : Entries) {
    const FString Id = KeyText(Key);
    // The match ignores case: a current id "studio" marks the entry "Studio". Id stays the key
    // that Choose hands back, whatever name is shown.
    Out.push_back({Id, NameOf(Id, Value), kelvo::str::EqualsIgnoreCase(Id, Current)});
  }
  std::sort(Out.begin(), Out.end(), [](const auto& A, const auto& B) { return A.Shown < B.Shown; });
  return Out;
}

}  // namespace

void UWBP_StudioPanel::BuildWidgetTree() {
  auto* Root = ConstructWidget<UVerticalBox>("StudioRoot");
  SetRootWidget(Root);
  for (const FChooser& Chooser : Choosers) {
    auto* Caption = ConstructWidget<UTextBlock>(FName(FString(Chooser.Box) + "Caption"));
    Caption->SetText(FText::FromString(Chooser.Caption));
    Root->AddChild(Caption);
    // The box starts empty; Refresh fills it.
    Root->AddChild(ConstructWidget<UVerticalBox>(Chooser.Box));
  }
  auto* Movie = ConstructWidget<UButton>("RenderMovieButton");
  auto* MovieText = ConstructWidget<UTextBlock>("RenderMovieButtonText");
  MovieText->SetText(FText::FromString("Render Movie"));
  Movie->SetContent(MovieText);
  Root->AddChild(Movie);
  auto* Cloud = ConstructWidget<UButton>("SendToCloudButton");
  auto* CloudText = ConstructWidget<UTextBlock>("SendToCloudButtonText");
  CloudText->SetText(FText::FromString("Send Still to Cloud"));
  Cloud->SetContent(CloudText);
  Root->AddChild(Cloud);
  Root->AddChild(ConstructWidget<UTextBlock>("StudioStatus"));
}

void UWBP_StudioPanel::BindWidgets() {
  Super::BindWidgets();
  BindWidget(StatusText, "StudioStatus");
  if (auto* Movie = Cast<UButton>(GetWidgetFromName("RenderMovieButton"))) {
    // Dropping this panel's earlier binding first keeps one click from running the action twice if
    // BindWidgets runs again.
    Movie->OnClicked.RemoveAll(this);
    Movie->OnClicked.AddUObject(this, &UWBP_StudioPanel::RenderMovie);
  }
  if (auto* Cloud = Cast<UButton>(GetWidgetFromName("SendToCloudButton"))) {
    Cloud->OnClicked.RemoveAll(this);
    Cloud->OnClicked.AddUObject(this, &UWBP_StudioPanel::SendStillToCloud);
  }
}

void UWBP_StudioPanel::NativeOnInitialized() {
  Super::NativeOnInitialized();
  // Choices made elsewhere (a settings file, a session, another model and its
  // colourways) show here while the panel is open.
  UKelvoSubsystem* Hub = HubOf(*this);
  if (!Hub) return;
  // A hidden panel can skip the event because opening it refreshes anyway. The lambdas are bound
  // weakly to this panel, so the hub does not call into one that is gone, and the wrappers below
  // copy this one because it is a local.
  const auto RefreshIfShown = [this] {
    if (GetIsActiveSetting()) Refresh();
  };
  Hub->OnSettingsChanged.AddWeakLambda(this, RefreshIfShown);
  Hub->OnCurrentHdrChanged.AddWeakLambda(this, [RefreshIfShown](FName, const FHdrRow&) { RefreshIfShown(); });
  Hub->OnCurrentSubjectChanged.AddWeakLambda(this, [RefreshIfShown](ASubjectActor*) { RefreshIfShown(); });
}

void UWBP_StudioPanel::ConstructActiveSetting_Implementation() { Refresh(); }

UVerticalBox* UWBP_StudioPanel::BoxOf(EChoice Which) const {
  for (const FChooser& Chooser : Choosers)
    if (Chooser.Which == Which) return Cast<UVerticalBox>(GetWidgetFromName(Chooser.Box));
  return nullptr;
}

std::vector<UWBP_StudioPanel::FOption> UWBP_StudioPanel::OptionsOf(EChoice Which) const {
  UKelvoSubsystem* Hub = HubOf(*this);
  if (!Hub) return {};
  const FKelvoSettings& Settings = Hub->GetCompositedSettings();
  const auto ById = [](const FString& Id, const auto&) { return Id; };
  const auto ByName = [](const FString& Id, const auto* Preset) { return Preset ? Preset->Name : Id; };
  switch (Which) {
    case EChoice::Scene:
      return Options(Hub->GetSceneRows(), Settings.CurrentScene ? Settings.CurrentScene->ToString() : FString(), ById);
    case EChoice::Hdr:
      return Options(Hub->GetHDRIRows(), Hub->GetCurrentHdrRowID().ToString(), ById);
    case EChoice::LightRig:
      return Options(Hub->GetLightRigs(), Hub->GetCurrentLightRigID(), ByName);
    // Choosing a camera preset only applies its values to the camera, so no current one is passed
    // for marking.
    case EChoice::CameraPreset:
      return Options(Hub->GetCameraPresets(), FString(), ByName);
    case EChoice::Animation:
      return Options(Hub->GetAnimations(), Hub->GetCurrentAnimationID(), ByName);
    case EChoice::Colorway: {
      std::vector<FOption> Out;
      const auto* Subject = Cast<ASubjectActor>(Hub->GetCurrentSubject());
      if (!Subject) return Out;
      // Colourways keep the subject's order instead of being sorted. The name doubles as the id
      // because Choose finds a colourway by name, while the current one is recognised by pointer.
      for (const UColorway* Colorway : Subject->GetColorways())
        if (Colorway) Out.push_back({Colorway->Name, Colorway->Name, Colorway == Subject->GetCurrentColorway()});
      return Out;
    }
    case EChoice::Num:
      break;
  }
  return {};
}

// Lists can be older than the data behind them: a camera preset or colourway that is no longer
// found changes nothing. The closing Refresh covers choices that raise no hub event, and costs
// little after one that did, since unchanged lists are left alone.
void UWBP_StudioPanel::Choose(EChoice Which, const FString& Id) {
  UKelvoSubsystem* Hub = HubOf(*this);
  if (!Hub) return;
  switch (Which) {
    case EChoice::Scene:
      Hub->SetCurrentScene(FName(Id));
      break;
    case EChoice::Hdr:
      Hub->SetCurrentHdrRow(FName(Id));
      break;
    case EChoice::LightRig:
      Hub->SetCurrentLightRigID(Id, ESettingsLevelEnum::SL_User);
      break;
    case EChoice::Animation:
      Hub->SetCurrentAnimationID(Id, ESettingsLevelEnum::SL_User);
      break;
    case EChoice::CameraPreset: {
      const UCameraPreset* Preset = Hub->GetCameraPreset(Id);
      auto* Controller = Cast<AKelvoPC>(UGameplayStatics::GetPlayerController(this, 0));
      if (Preset && Controller)
        Controller->SetCameraPresetValues(Preset->Values, Preset->bSmartOrigin, true, Preset->bAutoFocus);
      break;
    }
    case EChoice::Colorway: {
      auto* Subject = Cast<ASubjectActor>(Hub->GetCurrentSubject());
      if (UColorway* Colorway = Subject ? Subject->FindColorway(Id) : nullptr)
        Subject->SetCurrentColorway(Colorway, false);
      break;
    }
    case EChoice::Num:
      break;
  }
  Refresh();
}

void UWBP_StudioPanel::RenderMovie() {
  UKelvoSubsystem* Hub = HubOf(*this);
  UKelvoAnimation* Animation = Hub ? Hub->GetCurrentAnimation() : nullptr;
  if (!Animation) {
    if (StatusText) StatusText->SetText(FText::FromString("Choose a camera animation first"));
    return;
  }
  const FString File =
      FPaths::Combine(FPaths::ProjectSavedDir(), "Renders", "Movie-" + FDateTime::Now().ToString() + ".mp4");
  // The error is dropped here because a folder that could not be made shows up below as a missing
  // movie file.
  std::error_code Ignored;
  std::filesystem::create_directories(FPaths::GetPath(File), Ignored);
  // Success takes both a true result and a file on disk.
  const bool bRendered = Hub->RenderAnimation(Animation, File) && std::filesystem::exists(File, Ignored);
  if (StatusText)
    StatusText->SetText(FText::FromString(bRendered ? "Rendered " + File : "The movie could not be rendered"));
}

void UWBP_StudioPanel::SendStillToCloud() {
  UKelvoSubsystem* Hub = HubOf(*this);
  // A click while an earlier send is still running is ignored, so CloudSend is not replaced under
  // it.
  if (!Hub || (CloudSend.IsValid() && CloudSend->IsRunning())) return;
  // A still of the view as it is, named after the model; the service renders it.
  FRenderJob Job = Hub->StillRenderJob;
  // Job is a copy, so the hub's own still settings keep their type, name and size.
  Job.Type = ERenderJobTypeEnum::RT_STILL;
  Job.Name = FString("Cloud still");
  const FString Model = FPaths::GetBaseFilename(Hub->GetSubjectModelFileName());
  // A model file "Chair.obj" gives "Renders/Chair.png"; with no model name it is
  // "Renders/Still.png".
  Job.OutputFile = FString("Renders/") + (Model.empty() ? FString("Still") : Model) + ".png";
  const auto Console = [](const char* Name, int32 Default) {
    const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
    return Variable ? Variable->GetInt() : Default;
  };
  // A size of 0 counts as not set. Each side is settled alone: the job's own value, then the
  // console variable, then the default, so 800 by 0 becomes 800 by 1080 when the variable is
  // absent.
  if (!Job.ResX) Job.ResX = Console("KELVO.Still.HRes", 1920);
  if (!Job.ResY) Job.ResY = Console("KELVO.Still.VRes", 1080);
  // The send may report after the panel is gone; the weak pointer then yields null and the line is
  // dropped.
  const TWeakObjectPtr<UWBP_StudioPanel> Self(this);
  CloudSend = UCloudJobSend::Send(Hub, {Job}, [Self](const FString& Line, bool, bool) {
    if (UWBP_StudioPanel* Panel = Self.Get(); Panel && Panel->StatusText)
      Panel->StatusText->SetText(FText::FromString(Line));
  });
}

void UWBP_StudioPanel::Refresh() {
  // On the first run this makes an empty list for each choice; later it changes nothing.
  Shown.resize(static_cast<size_t>(EChoice::Num));
  for (const FChooser& Chooser : Choosers) {
    UVerticalBox* Box = BoxOf(Chooser.Which);
    if (!Box) continue;
    std::vector<FOption> Now = OptionsOf(Chooser.Which);
    std::vector<FOption>& Was = Shown[static_cast<size_t>(Chooser.Which)];
    const auto Same = [](const FOption& A, const FOption& B) {
      return A.Id == B.Id && A.Shown == B.Shown && A.bCurrent == B.bCurrent;
    };
    // The size test must come first, as std::equal would otherwise read past the end of a shorter
    // Was. An empty list is rebuilt each time: on the first run it equals the empty Was, and
    // skipping it would leave the box without its "(none)" line.
    if (Now.size() == Was.size() && std::equal(Now.begin(), Now.end(), Was.begin(), Same) && !Now.empty()) continue;
    Box->ClearChildren();
    if (Now.empty()) {
      auto* None = ConstructWidget<UTextBlock>(FName("StudioNone" + std::to_string(MadeButtons++)));
      None->SetText(FText::FromString("  (none)"));
      Box->AddChild(None);
    }
    for (const FOption& Option : Now) {
      auto* Button = ConstructWidget<UButton>(FName("StudioOption" + std::to_string(MadeButtons++)));
      // The counter has already moved on, so the button "StudioOption4" holds the text
      // "StudioOptionText5". It is not reset between rebuilds, which keeps new names distinct from
      // those of cleared widgets.
      auto* Text = ConstructWidget<UTextBlock>(FName("StudioOptionText" + std::to_string(MadeButtons)));
      // The current choice is marked, the others are offered.
      Text->SetText(FText::FromString((Option.bCurrent ? "> " : "  ") + Option.Shown));
      Button->SetContent(Text);
      // The click comes long after this loop, when Option no longer exists, so the handler keeps
      // its own copies.
      const EChoice Which = Chooser.Which;
      const FString Id = Option.Id;
      Button->OnClicked.AddWeakLambda(this, [this, Which, Id] { Choose(Which, Id); });
      Box->AddChild(Button);
    }
    // Now is given up only after the buttons are built from it; the next Refresh compares against
    // this list.
    Was = std::move(Now);
  }
}
