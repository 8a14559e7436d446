// The main screen's widgets: the menu band (open a model, render a still,
// one view or four), the material list with its editor, and the render jobs.

#include <filesystem>
#include <utility>

#include "content/ui/ContentScreens.h"
#include "content/ui/LookdevWidgets.h"
#include "content/ui/ModelOpenStatus.h"
#include "content/ui/SettingsPanels.h"
#include "content/ui/StudioPanel.h"
#include "engine/core/ConsoleManager.h"
#include "engine/core/DateTime.h"
#include "engine/core/Paths.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameThreadQueue.h"
#include "engine/framework/ScreenshotRequest.h"
#include "engine/image/Material.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/materials/ModelMatInst.h"
#include "model/SubjectActor.h"
#include "render/viewport/KelvoViewportClient.h"
#include "session/KelvoSubsystem.h"
#include "session/RenderJobNames.h"

namespace {

// Null when the widget has no game instance or that has no such subsystem; the handlers below
// check for it and then do nothing or show a plain message.
UKelvoSubsystem* HubOf(const UUserWidget& Widget) {
  const UGameInstance* GameInstance = Widget.GetGameInstance();
  return GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
}

// The band the viewport client leaves free over the views.
float MenuBandHeight() {
  const UGameEngine* Engine = GEngine();
  const auto* Client = Engine ? Cast<UKelvoViewportClient>(Engine->GameViewport) : nullptr;
  // A missing engine, a viewport client of another class or a height of 0 all give 40, so the
  // buttons keep a usable band.
  return Client && Client->MenuBarHeightInPixels > 0 ? static_cast<float>(Client->MenuBarHeightInPixels) : 40.0f;
}

// The column at the right that the viewport client leaves free beside the views.
float SidePanelWidth() {
  const UGameEngine* Engine = GEngine();
  const auto* Client = Engine ? Cast<UKelvoViewportClient>(Engine->GameViewport) : nullptr;
  return Client && Client->SidePanelWidthInPixels > 0 ? static_cast<float>(Client->SidePanelWidthInPixels) : 320.0f;
}
// Room at the bottom of the column for the render jobs.
constexpr float JobsPanelHeight = 90.0f;

int32 ConsoleInt(const char* Name, int32 Default) {
  const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
  // The default stands in for a variable that is not registered. One that exists and holds 0 gives
  // 0.
  return Variable ? Variable->GetInt() : Default;
}

struct FMenuButton {
  const char* Name;
  const char* Text;
  const char* Handler;
};
constexpr FMenuButton MenuButtons[] = {
    {"OpenModelButton", "Open Model", "OnOpenModelClicked"},
    {"RenderStillButton", "Render Still", "OnRenderStillClicked"},
    {"OneViewButton", "One View", "OnOneViewClicked"},
    {"FourViewsButton", "Four Views", "OnFourViewsClicked"},
    {"MaterialsButton", "Materials", "OnMaterialsClicked"},
    {"PostProcessButton", "Post Process", "OnPostProcessClicked"},
    {"TransformButton", "Transform", "OnTransformClicked"},
    {"StudioButton", "Studio", "OnStudioClicked"},
};

}  // namespace

void UWBP_KelvoHUD::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("OnOpenModelClicked", &UWBP_KelvoHUD::OnOpenModelClicked);
  Class.AddMemberFunction("OnRenderStillClicked", &UWBP_KelvoHUD::OnRenderStillClicked);
  Class.AddMemberFunction("OnOneViewClicked", &UWBP_KelvoHUD::OnOneViewClicked);
  Class.AddMemberFunction("OnFourViewsClicked", &UWBP_KelvoHUD::OnFourViewsClicked);
  Class.AddMemberFunction("OnMaterialsClicked", &UWBP_KelvoHUD::OnMaterialsClicked);
  Class.AddMemberFunction("OnPostProcessClicked", &UWBP_KelvoHUD::OnPostProcessClicked);
  Class.AddMemberFunction("OnTransformClicked", &UWBP_KelvoHUD::OnTransformClicked);
  Class.AddMemberFunction("OnStudioClicked", &UWBP_KelvoHUD::OnStudioClicked);
  Class.AddMemberFunction("OnSubjectChanged", &UWBP_KelvoHUD::OnSubjectChanged);
  Class.AddMemberFunction(RenderJobsFinishedEvent, &UWBP_KelvoHUD::OnRenderJobsFinished);
}

void UWBP_KelvoHUD::BuildWidgetTree() {
  auto* Canvas = ConstructWidget<UCanvasPanel>("HudCanvas");
  SetRootWidget(Canvas);

  auto* Band = ConstructWidget<UHorizontalBox>("MenuBand");
  if (auto* Slot = Cast<UCanvasPanelSlot>(Canvas->AddChild(Band))) {
    // Across the top of the window, in the band the views leave free.
    Slot->SetAnchors(FAnchors(0, 0, 1, 0));
    Slot->SetSize(FVector2D(0, MenuBandHeight()));
  }
  for (const FMenuButton& Entry : MenuButtons) {
    auto* Button = ConstructWidget<UButton>(Entry.Name);
    Band->AddChild(Button);
    auto* Text = ConstructWidget<UTextBlock>(FName(FString(Entry.Name) + "Text"));
    Text->SetText(FText::FromString(Entry.Text));
    Button->SetContent(Text);
  }
  Band->AddChild(ConstructWidget<UTextBlock>("StatusText"));

  // The colour chooser places itself beside the canvas of this name.
  auto* Properties = ConstructWidget<UVerticalBox>("PropertyWidgetCanvas");
  if (auto* Slot = Cast<UCanvasPanelSlot>(Canvas->AddChild(Properties))) {
    // The column beside the views, from the band down to the render jobs.
    Slot->SetAnchors(FAnchors(1, 0, 1, 1));
    Slot->SetAlignment(FVector2D(1, 0));
    Slot->SetPosition(FVector2D(-10, MenuBandHeight() + 10));
    Slot->SetSize(FVector2D(SidePanelWidth() - 20, -(MenuBandHeight() + 20 + JobsPanelHeight)));
    Slot->SetAutoSize(false);
  }
  // One settings panel at a time: the material list first, the post-process and transform panels on request.
  auto* Panels = ConstructWidget<UWidgetSwitcher>("PropertySwitcher");
  Properties->AddChild(Panels);
  Panels->AddChild(ConstructWidget<UWBP_MaterialManager>("MaterialList"));
  Panels->AddChild(ConstructWidget<UWBP_VfxSettings>("PostProcessPanel"));
  Panels->AddChild(ConstructWidget<UWBP_ModelTransform>("TransformPanel"));
  Panels->AddChild(ConstructWidget<UWBP_StudioPanel>("StudioPanel"));

  auto* Jobs = ConstructWidget<UVerticalBox>("RenderJobsPanel");
  if (auto* Slot = Cast<UCanvasPanelSlot>(Canvas->AddChild(Jobs))) {
    // At the foot of the column, off the views.
    Slot->SetAnchors(FAnchors(1, 1));
    Slot->SetAlignment(FVector2D(1, 1));
    Slot->SetPosition(FVector2D(-10, -10));
    Slot->SetSize(FVector2D(SidePanelWidth() - 20, JobsPanelHeight - 10));
    Slot->SetAutoSize(false);
  }
  Jobs->AddChild(ConstructWidget<UTextBlock>("JobsText"));
}

void UWBP_KelvoHUD::BindWidgets() {
  Super::BindWidgets();
  BindWidget(MaterialList, "MaterialList");
  BindWidget(PropertySwitcher, "PropertySwitcher");
  BindWidget(StatusText, "StatusText");
  BindWidget(JobsText, "JobsText");
}

void UWBP_KelvoHUD::NativeOnInitialized() {
  Super::NativeOnInitialized();
  for (const FMenuButton& Entry : MenuButtons)
    if (auto* Button = Cast<UButton>(GetWidgetFromName(Entry.Name)))
      RebindDynamic(Button->OnClicked, this, Entry.Handler);
  if (UKelvoSubsystem* Hub = HubOf(*this)) {
    RebindDynamic(Hub->OnCurrentSubjectChanged, this, "OnSubjectChanged");
    Hub->OnSettingsChanged.AddUObject(this, &UWBP_KelvoHUD::OnSettingsChanged);
  }
}

void UWBP_KelvoHUD::NativeConstruct() {
  Super::NativeConstruct();
  // The list shows the subject as it is now, and follows it from here on.
  if (MaterialList) MaterialList->ConstructSetting();
  ShowJobs();
  // An account that gives nothing to show says so where the user looks, not only in the log.
  if (UKelvoSubsystem* Hub = HubOf(*this); Hub && StatusText)
    if (const FString Why = kelvo::session::WhyProfileCannotRender(*Hub); !Why.empty())
      StatusText->SetText(FText::FromString("Nothing to show: " + Why));
}

void UWBP_KelvoHUD::ShowPanel(USettingsBase* Panel) {
  if (!PropertySwitcher || !Panel) return;
  auto* Shown = Cast<USettingsBase>(PropertySwitcher->GetActiveWidget());
  // Pressing the button of the panel already shown leaves it as it is, without tearing it down and
  // building it again.
  if (Shown == Panel) return;
  // The old panel is shut down before the switch and the new one started after it, so two panels
  // are never active together.
  if (Shown) Shown->DestructSetting();
  PropertySwitcher->SetActiveWidget(Panel);
  Panel->ConstructSetting();
}

void UWBP_KelvoHUD::OnMaterialsClicked() { ShowPanel(MaterialList); }

// A widget that is missing or of another class becomes null here, and ShowPanel ignores it.
void UWBP_KelvoHUD::OnPostProcessClicked() { ShowPanel(Cast<USettingsBase>(GetWidgetFromName("PostProcessPanel"))); }

void UWBP_KelvoHUD::OnTransformClicked() { ShowPanel(Cast<USettingsBase>(GetWidgetFromName("TransformPanel"))); }

void UWBP_KelvoHUD::OnStudioClicked() { ShowPanel(Cast<USettingsBase>(GetWidgetFromName("StudioPanel"))); }

void UWBP_KelvoHUD::OnSubjectChanged(ASubjectActor* Subject) {
  if (MaterialList) MaterialList->SubjectChanged(Subject);
  if (Subject && !Subject->GetModelFileName().empty())
    SetStatus(kelvo::content::DescribeModelOpen(*Subject, Subject->GetModelFileName()));
}

void UWBP_KelvoHUD::OnSettingsChanged() {
  // A model the settings name that cannot be imported never changes the
  // subject: the band says why here, once per file.
  const UKelvoSubsystem* Hub = HubOf(*this);
  const TOptional<FString>& Named = Hub ? Hub->GetCompositedSettings().ModelFile : TOptional<FString>();
  if (!Named || Named->empty()) return;
  const FString Full = FPaths::ConvertRelativePathToFull(*Named);
  const ASubjectActor* Subject = Hub->GetCurrentSubject();
  if (Full == ReportedModelFile || (Subject && Subject->GetModelFileName() == Full)) return;
  const FString Why = kelvo::content::WhyModelCannotOpen(Full);
  if (Why.empty()) return;
  ReportedModelFile = Full;
  SetStatus("Could not open " + FPaths::GetCleanFilename(Full) + ": " + Why);
}

void UWBP_KelvoHUD::WatchScreenshot() {
  // The window takes a requested screenshot with the next frame and then
  // clears the request: the band says where it went, or that it failed.
  if (FScreenshotRequest::IsScreenshotRequested()) {
    PendingScreenshot = FScreenshotRequest::GetFilename();
    return;
  }
  if (PendingScreenshot.empty()) return;
  const FString Shot = std::exchange(PendingScreenshot, FString());
  std::error_code Ignored;
  SetStatus(std::filesystem::exists(Shot, Ignored) ? "Screenshot saved as " + Shot
                                                   : "Screenshot not saved: " + Shot + " (see the log)");
}

void UWBP_KelvoHUD::SetStatus(const FString& Text) {
  if (StatusText) StatusText->SetText(FText::FromString(Text));
}

void UWBP_KelvoHUD::OnOpenModelClicked() {
  UKelvoSubsystem* Hub = HubOf(*this);
  ASubjectActor* Subject = Hub ? Hub->GetCurrentSubject() : nullptr;
  if (!Subject) return;
  // The answer comes back through the game-thread queue, after which the window redraws; the
  // screen may be gone by then.
  const TWeakObjectPtr<UWBP_KelvoHUD> Self(this);
  // The callbacks outlive this call, so they hold copies of the weak pointer and of the chosen
  // name. The pointer is resolved inside the posted task, at the moment the screen is needed.
  ModelDialog.Open(*Subject, Hub->LastFileName, [Self](const FString& Chosen) {
    FGameThreadQueue::Get().Post([Self, Chosen] {
      if (UWBP_KelvoHUD* Hud = Self.Get()) Hud->OpenChosenModel(Chosen);
    });
  });
}

void UWBP_KelvoHUD::OpenChosenModel(const FString& FileName) {
  UKelvoSubsystem* Hub = HubOf(*this);
  ASubjectActor* Subject = Hub ? Hub->GetCurrentSubject() : nullptr;
  if (!Subject || FileName.empty()) {
    SetStatus("No model opened");
    return;
  }
  // A file that cannot open leaves the model shown as it is.
  if (const FString Why = kelvo::content::WhyModelCannotOpen(FileName); !Why.empty()) {
    SetStatus("Could not open " + FPaths::GetCleanFilename(FileName) + ": " + Why);
    return;
  }
  Subject->ImportScene(FileName, false);
  SetStatus(kelvo::content::DescribeModelOpen(*Subject, FileName));
}

void UWBP_KelvoHUD::OnRenderStillClicked() {
  UKelvoSubsystem* Hub = HubOf(*this);
  if (!Hub) return;
  // The still of the current view goes to the saved folder's renders, named by the time.
  FRenderJob Job = Hub->StillRenderJob;
  Job.Type = ERenderJobTypeEnum::RT_STILL;
  Job.Name = FString("Still");
  const FString Stamp = FDateTime::Now().ToString();
  Job.OutputFile = FPaths::Combine(FPaths::ProjectSavedDir(), "Renders", "Still-" + Stamp + ".png");
  // A size already set in the still job wins, then the console variable, then 1920 x 1080.
  if (!Job.ResX) Job.ResX = ConsoleInt("KELVO.Still.HRes", 1920);
  if (!Job.ResY) Job.ResY = ConsoleInt("KELVO.Still.VRes", 1080);
  // The model shown now, which one opened after the start may have replaced.
  Job.Settings.ModelFile = Hub->GetSubjectModelFileName();
  std::error_code Ignored;
  // An error here is not reported at once; if no file can be written, OnRenderJobsFinished finds
  // none and says that the render failed.
  std::filesystem::create_directories(FPaths::GetPath(*Job.OutputFile), Ignored);
  // Set before the jobs start, so a finished event that arrives during RenderJobs already knows
  // which file to look for.
  LastRender = *Job.OutputFile;
  if (StatusText) StatusText->SetText(FText::FromString("Rendering " + FPaths::GetCleanFilename(LastRender)));
  Hub->RenderJobs({Job});
}

void UWBP_KelvoHUD::OnOneViewClicked() {
  if (UKelvoSubsystem* Hub = HubOf(*this)) Hub->SetViewportLayout(this, EViewportLayoutEnum::VL_Perspective);
}

void UWBP_KelvoHUD::OnFourViewsClicked() {
  if (UKelvoSubsystem* Hub = HubOf(*this)) Hub->SetViewportLayout(this, EViewportLayoutEnum::VL_Quad);
}

void UWBP_KelvoHUD::OnRenderJobsFinished() {
  std::error_code Ignored;
  // Success is judged by whether the file exists. An empty LastRender means that this screen has
  // started no still, so the status text is left alone and just the job list is refreshed. The
  // error code keeps a failed lookup from throwing; it counts as no file.
  if (StatusText && !LastRender.empty())
    StatusText->SetText(FText::FromString(std::filesystem::exists(LastRender, Ignored) ? "Rendered " + LastRender
                                                                                       : FString("The render failed")));
  ShowJobs();
}

void UWBP_KelvoHUD::ShowJobs() {
  const UKelvoSubsystem* Hub = HubOf(*this);
  if (!JobsText || !Hub) return;
  FString Lines = "Render jobs";
  // A job named "Still" that writes to "a.png" gives the line "Still -> a.png"; without an output
  // file the arrow is left out.
  for (const FRenderJob& Job : Hub->BatchRenderJobs)
    Lines += "\n  " + Job.Name.value_or("(unnamed)") + (Job.OutputFile ? " -> " + *Job.OutputFile : FString());
  if (Hub->BatchRenderJobs.empty()) Lines += "\n  (none)";
  JobsText->SetText(FText::FromString(Lines));
}

bool UWBP_KelvoHUD::SelectMaterial(UMaterialInstanceDynamic* Material) {
  if (!MaterialList || !Material) return false;
  // The row is looked up before the panel changes, so picking a material that the list does not
  // hold returns false and leaves the current panel showing.
  UModelMatInst* Row = MaterialList->FindRow(Material);
  if (!Row) return false;
  ShowPanel(MaterialList);
  MaterialList->EditMatInst(Row);
  return true;
}
