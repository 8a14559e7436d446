#pragma once
// Sets or clears an environment variable for one test and puts it back after
// (tests only). A null or std::nullopt value clears the variable.

#include <cstdlib>
#include <optional>

#include "engine/core/String.h"

namespace kelvo::test {

class FScopedEnv {
 public:
  FScopedEnv(const char* InName, const char* Value) : Name(InName) {
    if (const char* Old = std::getenv(Name)) Previous = FString(Old);
    Set(Value);
  }
  FScopedEnv(const char* InName, const FString& Value) : FScopedEnv(InName, Value.c_str()) {}
  FScopedEnv(const char* InName, std::nullopt_t) : FScopedEnv(InName, static_cast<const char*>(nullptr)) {}
  ~FScopedEnv() { Set(Previous ? Previous->c_str() : nullptr); }
  FScopedEnv(const FScopedEnv&) = delete;
  FScopedEnv& operator=(const FScopedEnv&) = delete;

 private:
  void Set(const char* Value) const {
    if (Value)
      ::setenv(Name, Value, 1);
    else
      ::unsetenv(Name);
  }

  const char* Name;
  std::optional<FString> Previous;
};

}  // namespace kelvo::test
