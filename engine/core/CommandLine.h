#pragma once
// The process command line as one text, and the engine's rules for reading it.

#include "engine/core/Name.h"
#include "engine/core/String.h"

class FCommandLine {
 public:
  static void Set(const FString& commandLine);
  static FString Get();
  // Joins argv[1..] with spaces; an argument with a space is quoted, after its
  // "=" when it has one (-ModelFile="a b.glb").
  static FString BuildFromArgV(int argc, const char* const* argv);
};

class FParse {
 public:
  // Finds `key` (ignoring case, outside double quotes) and reads the text after
  // it: a value in double quotes runs to the closing quote; otherwise it ends at
  // white space, and when stopping on separators also at "," and ")".
  static bool Value(const FString& stream, const char* key, FString& out, bool bShouldStopOnSeparator = true);
  // Names hold at most 1023 characters; a longer value is cut.
  static bool Value(const FString& stream, const char* key, FName& out);
  // Numbers read like atoi / atof (ints clamp to the int32 range, no locale).
  static bool Value(const FString& stream, const char* key, int32& out);
  static bool Value(const FString& stream, const char* key, float& out);
  static bool Value(const FString& stream, const char* key, double& out);
  // Whether `param` appears as a whole word right after "-" or "/" that starts a
  // word, ignoring case: "-Cloud" and "/cloud" match, "-ModelFile=/x/cloud" does not.
  static bool Param(const FString& stream, const char* param);

  static constexpr std::size_t MaxNameLength = 1023;
};
