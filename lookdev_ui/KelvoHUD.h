#pragma once
// The main HUD's native base; the content draws it and implements RenderJobsFinished.

#include "engine/widgets/Widget.h"

class UKelvoHUD : public UUserWidget {
  KELVO_CLASS(UKelvoHUD, UUserWidget)

 public:
  static constexpr const char* RenderJobsFinishedEvent = "RenderJobsFinished";
  void RenderJobsFinished() { CallFunctionByName<void()>(RenderJobsFinishedEvent); }
};
