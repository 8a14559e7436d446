#pragma once
// Custom time steps: an object installed in the engine that decides how far
// the game clock moves each frame instead of the engine loop.

#include "engine/core/Types.h"
#include "engine/object/Object.h"
#include "engine/sequencer/FrameRate.h"

class UGameEngine;

enum class ECustomTimeStepSynchronizationState : uint8 { Closed, Error, Synchronized, Synchronizing };

class UEngineCustomTimeStep : public UObject {
  KELVO_CLASS(UEngineCustomTimeStep, UObject)

 public:
  // False refuses the installation.
  virtual bool Initialize(UGameEngine* InEngine) {
    (void)InEngine;
    return true;
  }
  virtual void Shutdown(UGameEngine* InEngine) { (void)InEngine; }
  // Called at the start of every frame, after the clock's last time has been
  // set to its current time. True lets the engine loop step the clock as it
  // would without a custom time step; false means this call has set it.
  virtual bool UpdateTimeStep(UGameEngine* InEngine) = 0;
  virtual ECustomTimeStepSynchronizationState GetSynchronizationState() const = 0;
};

// A time step that moves the clock by one period of a fixed frame rate.
class UFixedFrameRateCustomTimeStep : public UEngineCustomTimeStep {
  KELVO_CLASS(UFixedFrameRateCustomTimeStep, UEngineCustomTimeStep)

 public:
  virtual FFrameRate GetFixedFrameRate() const = 0;
};
