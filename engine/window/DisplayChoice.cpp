/*
 * Reads the display variables and the command-line switch into a plain struct, then picks window
 * or headless from that struct alone, so the decision can be tried with made-up environments.
 */
#include "engine/window/DisplayChoice.h"

#include <cstdlib>

#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"

namespace kelvo::window {

FDisplayEnvironment FDisplayEnvironment::Current() {
  FDisplayEnvironment Environment;
  // An unset variable leaves the string empty, and the choice treats that the same as one set to
  // nothing.
  if (const char* X11 = std::getenv("DISPLAY")) Environment.X11Display = X11;
  if (const char* Wayland = std::getenv("WAYLAND_DISPLAY")) Environment.WaylandDisplay = Wayland;
  Environment.bHeadlessSwitch = FParse::Param(FCommandLine::Get(), "Headless");
  return Environment;
}

// The first match wins. With both displays set, the reason names Wayland; an automated run stays
// headless even then.
FDisplayChoice ChooseDisplayMode(const FDisplayEnvironment& Environment, bool bAutomatedRun) {
  if (bAutomatedRun) return {EDisplayMode::Headless, "the run is automated"};
  if (Environment.bHeadlessSwitch) return {EDisplayMode::Headless, "-Headless was given"};
  if (!Environment.WaylandDisplay.empty()) return {EDisplayMode::Window, "a Wayland display is there"};
  if (!Environment.X11Display.empty()) return {EDisplayMode::Window, "an X11 display is there"};
  return {EDisplayMode::Headless, "there is no display"};
}

void LogDisplayChoice(const FDisplayChoice& Choice) {
  KELVO_LOG(LogWindow, Display, "%s: %s", Choice.Mode == EDisplayMode::Window ? "Window" : "Headless",
            Choice.Reason.c_str());
}

}  // namespace kelvo::window
