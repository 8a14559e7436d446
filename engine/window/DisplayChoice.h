#pragma once
// Whether the program opens a window or runs headless. A window needs a
// display, and an automated run never gets one: it must not wait on anybody.

#include "engine/core/String.h"

namespace kelvo::window {

enum class EDisplayMode : uint8 { Headless, Window };

// What the choice looks at, read from the process environment by Current().
struct FDisplayEnvironment {
  FString X11Display;            // $DISPLAY
  FString WaylandDisplay;        // $WAYLAND_DISPLAY
  bool bHeadlessSwitch = false;  // "-Headless" on the command line

  static FDisplayEnvironment Current();
};

struct FDisplayChoice {
  EDisplayMode Mode = EDisplayMode::Headless;
  // Why, in words for the log.
  FString Reason;
};

FDisplayChoice ChooseDisplayMode(const FDisplayEnvironment& Environment, bool bAutomatedRun);

// The one line that says how this run shows itself; the program logs it
// once, when it has chosen.
void LogDisplayChoice(const FDisplayChoice& Choice);

}  // namespace kelvo::window
