#pragma once
// Sets or clears an environment variable for one test and puts it back after.

#include <cstdlib>
#include <optional>

#include "engine/core/String.h"

class FScopedEnv {
 public:
  FScopedEnv(const char* name, std::optional<FString> value) : Name(name) {
    if (const char* old = std::getenv(name)) Old = FString(old);
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~FScopedEnv() {
    if (Old)
      ::setenv(Name, Old->c_str(), 1);
    else
      ::unsetenv(Name);
  }
  FScopedEnv(const FScopedEnv&) = delete;
  FScopedEnv& operator=(const FScopedEnv&) = delete;

 private:
  const char* Name;
  std::optional<FString> Old;
};
