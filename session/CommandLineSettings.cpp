/*
 * Copies the values of five command line keys into optional settings fields; the one-argument form
 * uses the process's own command line.
 */
#include "session/CommandLineSettings.h"

#include "engine/core/CommandLine.h"
#include "session/KelvoSettings.h"

namespace {

template <class T>
void ReadValue(const FString& CommandLine, const char* Key, TOptional<T>& Field) {
  // Parsing fills a local, so the field is assigned, and thereby becomes set, only when its key is
  // found.
  T Value{};
  if (FParse::Value(CommandLine, Key, Value)) Field = std::move(Value);
}

}  // namespace

void ParseCommandLine(FKelvoSettings& Settings) { ParseCommandLine(Settings, FCommandLine::Get()); }

void ParseCommandLine(FKelvoSettings& Settings, const FString& CommandLine) {
  ReadValue(CommandLine, "-ModelFile=", Settings.ModelFile);
  ReadValue(CommandLine, "-CurrentScene=", Settings.CurrentScene);
  ReadValue(CommandLine, "-CurrentHDR=", Settings.CurrentHDR);
  ReadValue(CommandLine, "-CurrentLightRig=", Settings.CurrentLightRig);
  ReadValue(CommandLine, "-CurrentAnimation=", Settings.CurrentAnimation);
}
