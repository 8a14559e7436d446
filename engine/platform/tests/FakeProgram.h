#pragma once
// A stand-in program for tests: a shell script in a test folder that records
// its arguments, each ended by a NUL, in "<folder>/<name>.args", prints `output` and
// exits with `exitCode`.

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"

inline FString WriteFakeProgram(const FString& folder, const FString& name, const FString& output = {},
                                int exitCode = 0) {
  const FString path = FPaths::Combine(folder, name);
  const FString argsFile = path + ".args";
  const FString outputFile = path + ".out";
  FFileHelper::SaveStringToFile(output, outputFile, EEncodingOptions::ForceUTF8WithoutBOM);
  // Written to a temporary name and renamed, so that a reader never sees half of it.
  const FString script = "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + argsFile + ".tmp'\nmv '" + argsFile + ".tmp' '" +
                         argsFile + "'\ncat '" + outputFile + "'\nexit " + kelvo::str::FromInt(exitCode) + "\n";
  FFileHelper::SaveStringToFile(script, path, EEncodingOptions::ForceUTF8WithoutBOM, EFileWrite::None, 0755);
  return path;
}

// The arguments the fake program recorded, waiting a while for a detached one.
inline std::vector<FString> ReadFakeProgramArgs(const FString& programPath, bool bWait = false) {
  const FString argsFile = programPath + ".args";
  for (int i = 0; bWait && i < 1000 && !FPaths::FileExists(argsFile); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(argsFile, std::ios::binary);
  if (!in) return {};
  std::vector<FString> args;
  for (FString arg; std::getline(in, arg, '\0');) args.push_back(arg);
  return args;
}
