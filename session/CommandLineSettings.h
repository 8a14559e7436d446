#pragma once
// The settings that the process command line gives: they fill the highest
// settings level for the first composition.

#include "engine/core/String.h"

struct FKelvoSettings;

// Sets the fields of Settings that the command line names ("-ModelFile=",
// "-CurrentScene=", "-CurrentHDR=", "-CurrentLightRig=", "-CurrentAnimation=",
// matched ignoring case); the others stay as they are.
void ParseCommandLine(FKelvoSettings& Settings);
void ParseCommandLine(FKelvoSettings& Settings, const FString& CommandLine);
