/*
 * Checks the choice between a window and a headless run against a table of environments, then pins
 * the exact reason text for two headless outcomes.
 */
#include <gtest/gtest.h>

#include "engine/window/DisplayChoice.h"

namespace {

using kelvo::window::ChooseDisplayMode;
using kelvo::window::EDisplayMode;
using kelvo::window::FDisplayEnvironment;

// One row of the table; Name is printed on failure to tell which row broke.
struct FCase {
  const char* Name;
  FDisplayEnvironment Environment;
  bool bAutomated;
  EDisplayMode Expected;
};

TEST(DisplayChoiceTest, AWindowOnlyWithADisplayAndNeverForAnAutomatedRun) {
  // In each environment the first string is the X11 display, the second the Wayland one, and the
  // flag stands for -Headless.
  const FCase Cases[] = {
      {"no display", {"", "", false}, false, EDisplayMode::Headless},
      {"X11", {":0", "", false}, false, EDisplayMode::Window},
      {"Wayland", {"", "wayland-0", false}, false, EDisplayMode::Window},
      {"both", {":0", "wayland-0", false}, false, EDisplayMode::Window},
      {"automated with X11", {":0", "", false}, true, EDisplayMode::Headless},
      {"automated with Wayland", {"", "wayland-0", false}, true, EDisplayMode::Headless},
      {"automated without display", {"", "", false}, true, EDisplayMode::Headless},
      {"-Headless with X11", {":0", "", true}, false, EDisplayMode::Headless},
  };
  for (const FCase& Case : Cases) {
    const auto Choice = ChooseDisplayMode(Case.Environment, Case.bAutomated);
    EXPECT_EQ(Choice.Mode, Case.Expected) << Case.Name;
    EXPECT_FALSE(Choice.Reason.empty()) << Case.Name << ": the log says why";
  }
}

TEST(DisplayChoiceTest, TheReasonNamesWhatDecided) {
  // A display is present here, so only the automated flag can account for the headless choice.
  EXPECT_EQ(ChooseDisplayMode({":0", "", false}, true).Reason, "the run is automated");
  EXPECT_EQ(ChooseDisplayMode({"", "", false}, false).Reason, "there is no display");
}

}  // namespace
