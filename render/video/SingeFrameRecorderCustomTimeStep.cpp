#include "render/video/SingeFrameRecorderCustomTimeStep.h"

#include "engine/core/App.h"

KELVO_IMPLEMENT_CLASS(USingeFrameRecorderCustomTimeStep, "SingeFrameRecorderCustomTimeStep", "/Script/VideoRecorder")

bool USingeFrameRecorderCustomTimeStep::Initialize(UGameEngine* InEngine) {
  (void)InEngine;
  return true;
}

void USingeFrameRecorderCustomTimeStep::Shutdown(UGameEngine* InEngine) { (void)InEngine; }

bool USingeFrameRecorderCustomTimeStep::UpdateTimeStep(UGameEngine* InEngine) {
  (void)InEngine;
  // A rate that is not positive would stop or reverse the clock: the engine
  // steps it as usual instead.
  if (!FrameRate.IsValid()) return true;
  const double Delta = FrameRate.AsInterval();
  FApp::SetCurrentTime(FApp::GetLastTime() + Delta);
  FApp::SetIdleTime(0);
  FApp::SetDeltaTime(Delta);
  return false;
}
