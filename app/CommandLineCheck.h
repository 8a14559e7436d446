#pragma once
// What the program's arguments ask for before anything starts: the version,
// switches it does not know (a typo would otherwise go unnoticed) and lone
// arguments, which it takes no meaning from.

#include <vector>

#include "engine/core/String.h"

namespace kelvo::app {

struct FCommandLineCheck {
  bool bVersion = false;
  // "-ExecCmds=" gives a headless run something to do.
  bool bExecCmds = false;
  // As given, e.g. "-Setings=jobs.json".
  std::vector<FString> UnknownSwitches;
  // Arguments that are no switch, e.g. "model.gltf".
  std::vector<FString> LoneArguments;
};

FCommandLineCheck CheckCommandLine(int argc, const char* const* argv);

}  // namespace kelvo::app
