#pragma once
// The main HUD's native base; the content draws it and implements RenderJobsFinished.

#include "engine/widgets/Widget.h"
#include "session/services/KelvoScreens.h"

class UKelvoHUD : public UUserWidget, public IKelvoHudScreen {
  KELVO_CLASS(UKelvoHUD, UUserWidget)

 public:
  static constexpr const char* RenderJobsFinishedEvent = "RenderJobsFinished";
  void RenderJobsFinished() override { CallFunctionByName<void()>(RenderJobsFinishedEvent); }
};
