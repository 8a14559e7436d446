#pragma once
// FScreenshotRequest: a screenshot of the next drawn frame, asked for by file
// name. Whoever draws the window takes it and resets the request.

#include "engine/core/String.h"

class FScreenshotRequest {
 public:
  static void RequestScreenshot(const FString& InFilename, bool bInShowUI, bool bAddFilenameSuffix) {
    State() = {true, InFilename, bInShowUI, bAddFilenameSuffix};
  }
  static bool IsScreenshotRequested() { return State().bRequested; }
  static const FString& GetFilename() { return State().Filename; }
  static bool ShouldShowUI() { return State().bShowUI; }
  static void Reset() { State() = {}; }

 private:
  struct FState {
    bool bRequested = false;
    FString Filename;
    bool bShowUI = false;
    bool bAddSuffix = false;
  };
  static FState& State() {
    static FState state;
    return state;
  }
};
