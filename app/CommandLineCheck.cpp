/*
 * Sorts the process arguments into known switches, unknown switches and lone arguments in one
 * pass, and acts on none of them. CheckCommandLine cuts each switch at its first "=", and Known
 * looks the name up in one of two tables, chosen by whether that "=" was there.
 */
#include "app/CommandLineCheck.h"

#include <algorithm>
#include <string_view>

namespace kelvo::app {
namespace {

// Switches that take a value ("-Name=value") and those that stand alone.
constexpr std::string_view ValueSwitches[] = {"Settings",        "ModelFile",        "CurrentScene", "CurrentHDR",
                                              "CurrentLightRig", "CurrentAnimation", "ExecCmds"};
constexpr std::string_view FlagSwitches[] = {"Cloud", "Headless", "help", "h", "?", "version"};

bool Known(std::string_view Name, bool bHasValue) {
  auto Same = [Name](std::string_view Known) { return kelvo::str::EqualsIgnoreCase(Name, Known); };
  // A name counts only in the form its table stands for, so "-Headless=yes" and a bare "-Settings"
  // are both unknown.
  if (bHasValue) return std::any_of(std::begin(ValueSwitches), std::end(ValueSwitches), Same);
  return std::any_of(std::begin(FlagSwitches), std::end(FlagSwitches), Same);
}

}  // namespace

FCommandLineCheck CheckCommandLine(int argc, const char* const* argv) {
  FCommandLineCheck Check;
  // A quoted value split over several arguments ("-ModelFile=\"/a b.glb\"" unquoted by nobody) goes on.
  bool bInQuotes = false;
  for (int Index = 1; Index < argc; ++Index) {
    const std::string_view Argument(argv[Index] ? argv[Index] : "");
    // Taken before the quotes are counted, so the argument that opens a quote is still checked and
    // the one that closes it is skipped.
    const bool bContinues = bInQuotes;
    if (std::count(Argument.begin(), Argument.end(), '"') % 2 != 0) bInQuotes = !bInQuotes;
    if (bContinues || Argument.empty()) continue;
    if (Argument.front() != '-') {
      Check.LoneArguments.emplace_back(Argument);
      continue;
    }
    // A lone "-" leaves an empty name, which neither table holds, so it is reported as unknown.
    std::string_view Name = Argument.substr(Argument.starts_with("--") ? 2 : 1);
    const std::size_t Equals = Name.find('=');
    const bool bHasValue = Equals != std::string_view::npos;
    if (bHasValue) Name = Name.substr(0, Equals);
    if (!Known(Name, bHasValue)) {
      Check.UnknownSwitches.emplace_back(Argument);
      continue;
    }
    if (kelvo::str::EqualsIgnoreCase(Name, "version")) Check.bVersion = true;
    if (kelvo::str::EqualsIgnoreCase(Name, "ExecCmds")) Check.bExecCmds = true;
  }
  return Check;
}

}  // namespace kelvo::app
