#pragma once
// USingeFrameRecorderCustomTimeStep: moves the game clock by exactly one
// frame period per engine frame, however long the frame took, and never
// waits for the wall clock. The single-frame recorder installs it.

#include "engine/framework/CustomTimeStep.h"

class USingeFrameRecorderCustomTimeStep : public UFixedFrameRateCustomTimeStep {
  KELVO_CLASS(USingeFrameRecorderCustomTimeStep, UFixedFrameRateCustomTimeStep)

 public:
  // Whole frames per second; the denominator stays 1.
  FFrameRate FrameRate{30, 1};

  bool Initialize(UGameEngine* InEngine) override;
  void Shutdown(UGameEngine* InEngine) override;
  bool UpdateTimeStep(UGameEngine* InEngine) override;
  ECustomTimeStepSynchronizationState GetSynchronizationState() const override {
    return ECustomTimeStepSynchronizationState::Synchronized;
  }
  FFrameRate GetFixedFrameRate() const override { return FrameRate; }
};
