#pragma once
// Process-wide facts about the running application.

#include "engine/core/String.h"

class FApp {
 public:
  // The engine's internal project name until the game module sets its own.
  static const FString& GetProjectName() { return ProjectName(); }
  static void SetProjectName(const FString& name) { ProjectName() = name; }

 private:
  static FString& ProjectName() {
    static FString name = "UnrealGame";
    return name;
  }
};
