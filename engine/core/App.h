#pragma once
// Process-wide facts about the running application.

#include "engine/core/String.h"

class FApp {
 public:
  // The engine's internal project name until the game module sets its own.
  static const FString& GetProjectName() { return ProjectName(); }
  static void SetProjectName(const FString& name) { ProjectName() = name; }

  // With a fixed time step every frame advances game time by exactly
  // GetFixedDeltaTime() seconds, however long it took (movie renders).
  static bool UseFixedTimeStep() { return TimeStep().bFixed; }
  static void SetUseFixedTimeStep(bool bFixed) { TimeStep().bFixed = bFixed; }
  static double GetFixedDeltaTime() { return TimeStep().FixedDelta; }
  static void SetFixedDeltaTime(double seconds) { TimeStep().FixedDelta = seconds; }

 private:
  struct FTimeStep {
    bool bFixed = false;
    double FixedDelta = 1.0 / 30.0;
  };
  static FTimeStep& TimeStep() {
    static FTimeStep step;
    return step;
  }
  static FString& ProjectName() {
    static FString name = "UnrealGame";
    return name;
  }
};
