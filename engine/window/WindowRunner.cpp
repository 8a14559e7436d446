#include "engine/window/WindowRunner.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"
#include "engine/core/Paths.h"
#include "engine/core/String.h"
#include "engine/framework/LongTickDelegates.h"
#include "engine/framework/Engine.h"
#include "engine/framework/EngineLoop.h"
#include "engine/framework/FullSpeedTicks.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/ScreenshotRequest.h"
#include "engine/framework/UserInterfaceSettings.h"
#include "engine/image/ImageEncoder.h"
#include "engine/widgets/ColorPicker.h"
#include "engine/widgets/Widget.h"
#include "engine/window/ColorPickerDrawer.h"
#include "engine/window/ImGuiContext.h"
#include "engine/window/ImGuiSdlBackend.h"
#include "engine/window/KeyEventQueue.h"
#include "engine/window/SdlWindow.h"
#include "engine/window/WidgetDrawer.h"
#include "engine/window/WidgetTextures.h"
#include "engine/window/WindowViewport.h"

namespace kelvo::window {

namespace {

// Frames drawn after the last input, so that hover and release settle.
constexpr int32 SettleFrames = 3;
// While a render job runs the window still shows itself this often.
constexpr uint32 BusyRedrawMilliseconds = 250;

bool WriteScreenshot(const FWindowPixels& Frame, const FString& FileName) {
  std::vector<uint8> Rgb;
  Rgb.reserve(Frame.Pixels.size() * 3);
  for (const FColor& Pixel : Frame.Pixels) Rgb.insert(Rgb.end(), {Pixel.R, Pixel.G, Pixel.B});
  FString Error;
  const TOptional<std::vector<uint8>> Png =
      FImageEncoder::EncodePNG({Frame.Width, Frame.Height, EPngPixelLayout::RGB8, Rgb}, &Error);
  if (Png) {
    std::error_code Ignored;
    std::filesystem::create_directories(std::filesystem::path(FileName).parent_path(), Ignored);
    if (kelvo::file::WriteOutputFile(FileName, *Png, Error)) {
      KELVO_LOG(LogWindow, Display, "Screenshot saved as %s", FileName.c_str());
      return true;
    }
  }
  KELVO_LOG(LogWindow, Warning, "Screenshot %s not saved: %s", FileName.c_str(), Error.c_str());
  return false;
}

EViewportMouseButton ButtonOf(uint8 SdlButton) {
  switch (SdlButton) {
    case SDL_BUTTON_LEFT:
      return EViewportMouseButton::Left;
    case SDL_BUTTON_MIDDLE:
      return EViewportMouseButton::Middle;
    case SDL_BUTTON_RIGHT:
      return EViewportMouseButton::Right;
    default:
      return EViewportMouseButton::None;
  }
}

FViewportMouseEvent MouseEventOf(const SDL_Event& Event) {
  FViewportMouseEvent Out;
  int X = 0, Y = 0;
  const uint32 Buttons = SDL_GetMouseState(&X, &Y);
  Out.Position = FVector2D(X, Y);
  Out.bLeftDown = (Buttons & SDL_BUTTON_LMASK) != 0;
  Out.bMiddleDown = (Buttons & SDL_BUTTON_MMASK) != 0;
  Out.bRightDown = (Buttons & SDL_BUTTON_RMASK) != 0;
  Out.bShift = (SDL_GetModState() & KMOD_SHIFT) != 0;
  switch (Event.type) {
    case SDL_MOUSEMOTION:
      Out.Action = EViewportMouseAction::Move;
      Out.Position = FVector2D(Event.motion.x, Event.motion.y);
      Out.Delta = FVector2D(Event.motion.xrel, Event.motion.yrel);
      // The buttons as they were when the mouse moved, not after the events queued behind it.
      Out.bLeftDown = (Event.motion.state & SDL_BUTTON_LMASK) != 0;
      Out.bMiddleDown = (Event.motion.state & SDL_BUTTON_MMASK) != 0;
      Out.bRightDown = (Event.motion.state & SDL_BUTTON_RMASK) != 0;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      Out.Action = Event.type == SDL_MOUSEBUTTONDOWN ? EViewportMouseAction::Down : EViewportMouseAction::Up;
      Out.Button = ButtonOf(Event.button.button);
      Out.Position = FVector2D(Event.button.x, Event.button.y);
      break;
    case SDL_MOUSEWHEEL:
      Out.Action = EViewportMouseAction::Wheel;
      Out.Wheel = static_cast<float>(Event.wheel.y);
      break;
    default:
      break;
  }
  return Out;
}

// One person sits at the window: it shows the first player's widgets; the
// other players of a split view (and those gone with it) have only a view.
std::vector<UObject*> ShownWidgets(const UGameViewportClient* Client) {
  std::vector<UObject*> Shown;
  if (!IsValid(Client)) return Shown;
  const UGameInstance* Instance = Client->GetGameInstance();
  const ULocalPlayer* First = Instance ? Instance->GetFirstGamePlayer() : nullptr;
  const APlayerController* FirstController = First ? First->GetPlayerController() : nullptr;
  for (UObject* Widget : Client->GetViewportWidgets()) {
    const auto* User = Cast<UUserWidget>(Widget);
    const APlayerController* Owner = User ? User->GetOwningPlayer() : nullptr;
    if (Owner && Owner == FirstController) Shown.push_back(Widget);
  }
  return Shown;
}

// The engine's application scale, as the widgets are drawn at it.
float InterfaceScale() {
  const UUserInterfaceSettings* Settings = UUserInterfaceSettings::GetMutable();
  const float Scale = Settings ? Settings->ApplicationScale : 1.0f;
  return Scale > 0.0f && std::isfinite(Scale) ? Scale : 1.0f;
}

// Each view's caption at its top left corner, on a dark plate; under every widget.
void DrawViewLabels(const std::vector<FViewLabel>& Labels, float Scale) {
  ImDrawList* List = ImGui::GetBackgroundDrawList();
  const ImVec2 Pad(6.0f * Scale, 3.0f * Scale);
  for (const FViewLabel& Label : Labels) {
    const ImVec2 Text = ImGui::CalcTextSize(Label.Text.c_str());
    const ImVec2 Min(static_cast<float>(Label.Corner.X) + 6.0f * Scale,
                     static_cast<float>(Label.Corner.Y) + 6.0f * Scale);
    const ImVec2 Max(Min.x + Text.x + Pad.x * 2, Min.y + Text.y + Pad.y * 2);
    List->AddRectFilled(Min, Max, IM_COL32(20, 20, 24, 170), 3.0f * Scale);
    List->AddText(ImVec2(Min.x + Pad.x, Min.y + Pad.y), IM_COL32(235, 235, 235, 255), Label.Text.c_str());
  }
}

bool IsMouseEvent(const SDL_Event& Event) {
  return Event.type == SDL_MOUSEMOTION || Event.type == SDL_MOUSEBUTTONDOWN || Event.type == SDL_MOUSEBUTTONUP ||
         Event.type == SDL_MOUSEWHEEL;
}

}  // namespace

// Declared in the order they must be made; they are undone the other way.
struct FWindowRunner::FState {
  FWindowRunnerConfig Config;
  std::unique_ptr<FSdlWindow> Window;
  FImGuiContext ImGuiContext;
  std::unique_ptr<FImGuiSdlBackend> Backend;
  std::unique_ptr<FWidgetTextures> Textures;
  FWidgetDrawer Widgets;
  FColorPickerDrawer Picker;
  FWindowPixels Picture;
  std::vector<UObject*> LastWidgets;
  bool bPickerWasOpen = false;
  // Events held back for the next frame.
  std::vector<SDL_Event> Deferred;
  FString ShownTitle;
  uint32 LastPresent = 0;
};

std::unique_ptr<FWindowRunner> FWindowRunner::Open(const FWindowRunnerConfig& Config, FString& Error) {
  auto State = std::make_unique<FState>();
  State->Config = Config;
  State->Window = FSdlWindow::Open(Config.Title, {Config.Width, Config.Height}, Error);
  if (!State->Window) return nullptr;
  State->ShownTitle = Config.Title;
  State->Backend = std::make_unique<FImGuiSdlBackend>(*State->Window);
  State->Textures = std::make_unique<FWidgetTextures>(*State->Window->GetRenderer());
  State->Widgets.SetTextures(State->Textures.get());
  return std::unique_ptr<FWindowRunner>(new FWindowRunner(std::move(State)));
}

FWindowRunner::FWindowRunner(std::unique_ptr<FState> InState) : State(std::move(InState)) {}

FWindowRunner::~FWindowRunner() {
  if (!State) return;
  // The backend goes before the context it draws with, the window after both.
  State->Widgets.SetTextures(nullptr);
  State->Textures.reset();
  State->Backend.reset();
}

void FWindowRunner::DrawFrame(const std::vector<UObject*>& Widgets, FIntPoint Size, IWindowViewport& Viewport,
                              bool bShot) {
  FState& S = *State;
  S.Backend->NewFrame();
  ImGui::NewFrame();
  DrawViewLabels(Viewport.GetViewLabels(Size), S.Widgets.GetScale());
  S.Widgets.Draw(Widgets, FVector2D(Size.X, Size.Y));
  S.Picker.Draw();
  ImGui::Render();
  S.Window->Clear();
  S.Window->DrawPicture(S.Picture);
  // A request made before this frame is taken from it.
  if (bShot && !FScreenshotRequest::ShouldShowUI()) {
    WriteScreenshot(S.Window->ReadFrame(), FScreenshotRequest::GetFilename());
    FScreenshotRequest::Reset();
  }
  S.Backend->Render(*ImGui::GetDrawData());
  S.Textures->ReleaseUnused();
  if (bShot && FScreenshotRequest::IsScreenshotRequested()) {
    WriteScreenshot(S.Window->ReadFrame(), FScreenshotRequest::GetFilename());
    FScreenshotRequest::Reset();
  }
  S.Window->Present();
}

void FWindowRunner::RedrawDuringLongTick(IWindowViewport& Viewport) {
  FState& S = *State;
  const uint32 Now = SDL_GetTicks();
  if (Now - S.LastPresent < BusyRedrawMilliseconds) return;
  UGameEngine* Engine = GEngine();
  UGameViewportClient* Client = Engine ? Engine->GameViewport : nullptr;
  // The events wait, in order, for the loop; only a screenshot is taken now.
  SDL_Event Polled;
  while (SDL_PollEvent(&Polled) != 0) {
    if (Polled.type == SDL_KEYDOWN && Polled.key.keysym.sym == SDLK_F9 && Polled.key.repeat == 0)
      FScreenshotRequest::RequestScreenshot(NextScreenshotName(), true, false);
    else
      QueueEvent(S.Deferred, Polled);
  }
  if (IsValid(Client) && Client->GetWindowTitle() != S.ShownTitle) {
    S.ShownTitle = Client->GetWindowTitle();
    S.Window->SetTitle(S.ShownTitle);
  }
  const FIntPoint Size = S.Window->GetSize();
  if (Size.X <= 0 || Size.Y <= 0) return;
  DrawFrame(ShownWidgets(Client), Size, Viewport, FScreenshotRequest::IsScreenshotRequested());
  S.LastPresent = Now;
}

FString FWindowRunner::NextScreenshotName() {
  const FString Folder = FPaths::Combine(FPaths::ProjectSavedDir(), "Screenshots");
  for (int32 Index = 0; Index < 100000; ++Index) {
    const FString Name = FPaths::Combine(Folder, kelvo::str::Printf("ScreenShot%05d.png", Index));
    std::error_code Ignored;
    if (!std::filesystem::exists(Name, Ignored)) return Name;
  }
  return FPaths::Combine(Folder, "ScreenShot99999.png");
}

int32 FWindowRunner::Run(FEngineLoop& Loop, IWindowViewport& Viewport) {
  FState& S = *State;
  int32 SettleLeft = SettleFrames;
  bool bIdle = false;
  S.LastPresent = 0;
  // A render's long frame redraws the window between its samples.
  const FDelegateHandle LongTick =
      FLongTickDelegates::OnProgress.AddLambda([this, &Viewport] { RedrawDuringLongTick(Viewport); });
  struct FUnbind {
    FDelegateHandle Handle;
    ~FUnbind() { FLongTickDelegates::OnProgress.Remove(Handle); }
  } Unbind{LongTick};
  for (;;) {
    UGameEngine* Engine = Loop.GetEngine();
    if (!Engine) return 1;
    if (Engine->IsExitRequested()) return Engine->GetExitCode();
    const uint32 FrameStart = SDL_GetTicks();

    // Events: ImGui sees each first; the views get the mouse ImGui leaves.
    // Each key changes state at most once a frame (KeyEventQueue.h): the rest
    // of the events wait for the next frame.
    bool bInput = false;
    std::vector<SDL_Event> Batch = std::move(S.Deferred);
    S.Deferred.clear();
    SDL_Event Polled;
    if (Batch.empty() && bIdle && SDL_WaitEventTimeout(&Polled, S.Config.IdleWaitMilliseconds) != 0)
      QueueEvent(Batch, Polled);
    while (SDL_PollEvent(&Polled) != 0) QueueEvent(Batch, Polled);
    const std::size_t ThisFrame = EventsForThisFrame(Batch);
    S.Deferred.assign(Batch.begin() + static_cast<std::ptrdiff_t>(ThisFrame), Batch.end());
    Batch.resize(ThisFrame);
    for (const SDL_Event& Event : Batch) {
      bInput = true;
      if (Event.type == SDL_QUIT || (Event.type == SDL_WINDOWEVENT && Event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        Engine->RequestExit(0);
      } else if (Event.type == SDL_KEYDOWN && Event.key.keysym.sym == SDLK_F9 && Event.key.repeat == 0) {
        FScreenshotRequest::RequestScreenshot(NextScreenshotName(), true, false);
      }
      const bool bTaken = S.Backend->ProcessEvent(Event);
      if (!bTaken && IsMouseEvent(Event)) Viewport.HandleMouse(MouseEventOf(Event));
    }
    if (bInput) SettleLeft = SettleFrames;

    // The scale of the widgets, changed by "KELVO.UIScale" through the engine's settings.
    const float Scale = InterfaceScale();
    const bool bScaleChanged = Scale != S.ImGuiContext.GetScale();
    if (bScaleChanged) {
      S.ImGuiContext.SetScale(Scale);
      S.Widgets.SetScale(Scale);
    }

    Loop.Tick();
    // Work done on the game thread (a reply, a finished job, an answered dialog) may change what is shown.
    const bool bTasks = Loop.GetTasksRunLastTick() > 0;
    if (Engine->IsExitRequested()) continue;

    const FIntPoint Size = S.Window->GetSize();
    UGameViewportClient* Client = Engine->GameViewport;
    if (IsValid(Client)) {
      if (!Client->HasGameWindow()) {
        Client->SetHasGameWindow(true);
        Client->SetWindowTitle(S.Config.Title);
      }
      if (Client->GetWindowTitle() != S.ShownTitle) {
        S.ShownTitle = Client->GetWindowTitle();
        S.Window->SetTitle(S.ShownTitle);
      }
      if (Size.X > 0 && Size.Y > 0 && Client->GetViewportSize() != FVector2D(Size.X, Size.Y))
        Client->SetViewportSize(FVector2D(Size.X, Size.Y));
      // Every turn is a layout pass: a screenshot put off by passes comes due.
      Client->LayoutPlayers();
    }
    const bool bBusy = FFullSpeedTicks::IsWanted();
    const uint32 Now = SDL_GetTicks();
    // A running job gets the machine: the views wait, the window shows itself now and then.
    const bool bPicture = !bBusy && Size.X > 0 && Size.Y > 0 && Viewport.DrawPass(Size, S.Picture);
    std::vector<UObject*> Widgets = ShownWidgets(Client);
    const bool bWidgetsChanged = Widgets != S.LastWidgets;
    const bool bShot = FScreenshotRequest::IsScreenshotRequested();
    // An open picker is redrawn on input like the rest; opening and closing it are changes.
    const bool bPickerChanged = FColorPickerWindow::Get().IsOpen() != S.bPickerWasOpen;
    const bool bDraw = bPicture || bShot || bTasks || bWidgetsChanged || bPickerChanged || bScaleChanged ||
                       SettleLeft > 0 || (bBusy && Now - S.LastPresent >= BusyRedrawMilliseconds);
    if (bDraw) {
      DrawFrame(Widgets, Size, Viewport, bShot);
      S.LastPresent = Now;
      S.LastWidgets = ShownWidgets(Client);
      S.bPickerWasOpen = FColorPickerWindow::Get().IsOpen();
      if (S.Widgets.ChangedWidgets() || S.Picker.ChangedColor()) SettleLeft = SettleFrames;
      if (SettleLeft > 0) --SettleLeft;
    }
    bIdle = !bDraw && !bBusy && !bInput && S.Deferred.empty();
    if (bBusy || bIdle) continue;
    // Interactive: no faster than the frame time.
    const uint32 Spent = SDL_GetTicks() - FrameStart;
    if (Spent < static_cast<uint32>(S.Config.FrameMilliseconds))
      SDL_Delay(static_cast<uint32>(S.Config.FrameMilliseconds) - Spent);
  }
}

}  // namespace kelvo::window
