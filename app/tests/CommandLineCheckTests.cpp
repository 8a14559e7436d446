/*
 * Runs CheckCommandLine over a table of argument lists and compares all four fields of its result.
 * The helper Check puts the program name in front, so each case lists only what a user would type.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/CommandLineCheck.h"

namespace {

using kelvo::app::CheckCommandLine;
using kelvo::app::FCommandLineCheck;

FCommandLineCheck Check(std::vector<const char*> Arguments) {
  // CheckCommandLine starts at index 1; without this entry the first argument of each case would
  // go unchecked.
  Arguments.insert(Arguments.begin(), "kelvo");
  return CheckCommandLine(static_cast<int>(Arguments.size()), Arguments.data());
}

TEST(CommandLineCheckTest, SortsTheArgumentsIntoKnownUnknownAndLone) {
  // Unknown and Lone hold whole arguments in the order given, since the vectors are compared
  // element by element.
  struct FCase {
    const char* Name;
    std::vector<const char*> Arguments;
    std::vector<FString> Unknown;
    std::vector<FString> Lone;
    bool bVersion;
    bool bExecCmds;
  };
  const FCase Cases[] = {
      {"nothing", {}, {}, {}, false, false},
      {"known, any case",
       {"-settings=a.json", "-ModelFile=m.glb", "-CurrentScene=P:S", "-Headless", "-cloud", "--help"},
       {},
       {},
       false,
       false},
      {"version", {"-version"}, {}, {}, true, false},
      {"console commands", {"-ExecCmds=KELVO.Still.HRes 320, quit"}, {}, {}, false, true},
      {"a typo", {"-Setings=jobs.json", "-Headles"}, {"-Setings=jobs.json", "-Headles"}, {}, false, false},
      {"a flag given a value", {"-Headless=yes"}, {"-Headless=yes"}, {}, false, false},
      {"a value switch without one", {"-Settings"}, {"-Settings"}, {}, false, false},
      {"a lone model file", {"model.gltf", "/abs/model.glb"}, {}, {"model.gltf", "/abs/model.glb"}, false, false},
      // A quoted value that the caller split at its blank is one value.
      {"a split quoted value", {"-ModelFile=\"/my", "models/car.glb\"", "-Headless"}, {}, {}, false, false},
  };
  for (const FCase& Case : Cases) {
    // Puts the case's name into the failure messages. The EXPECT checks do not stop the loop, so
    // one failing case does not hide the later ones.
    SCOPED_TRACE(Case.Name);
    const FCommandLineCheck Result = Check(Case.Arguments);
    EXPECT_EQ(Result.UnknownSwitches, Case.Unknown);
    EXPECT_EQ(Result.LoneArguments, Case.Lone);
    EXPECT_EQ(Result.bVersion, Case.bVersion);
    EXPECT_EQ(Result.bExecCmds, Case.bExecCmds);
  }
}

}  // namespace
