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

  // The game clock in seconds: the engine loop advances it once a frame, or a
  // custom time step installed in the engine does.
  static double GetCurrentTime() { return Clock().Current; }
  static void SetCurrentTime(double seconds) { Clock().Current = seconds; }
  static double GetLastTime() { return Clock().Last; }
  static void UpdateLastTime() { Clock().Last = Clock().Current; }
  static double GetDeltaTime() { return Clock().Delta; }
  static void SetDeltaTime(double seconds) { Clock().Delta = seconds; }
  static double GetIdleTime() { return Clock().Idle; }
  static void SetIdleTime(double seconds) { Clock().Idle = seconds; }

 private:
  struct FTimeStep {
    bool bFixed = false;
    double FixedDelta = 1.0 / 30.0;
  };
  struct FClock {
    double Current = 0;
    double Last = 0;
    double Delta = 1.0 / 60.0;
    double Idle = 0;
  };
  static FClock& Clock() {
    static FClock clock;
    return clock;
  }
  static FTimeStep& TimeStep() {
    static FTimeStep step;
    return step;
  }
  static FString& ProjectName() {
    static FString name = "UnrealGame";
    return name;
  }
};
