/*
 * The constructor saves the variable's old value before it changes anything, and the destructor
 * puts that value back, or unsets the variable if it had none.
 */
#pragma once
// Sets or clears an environment variable for its lifetime (tests only).

#include <cstdlib>

#include "engine/core/Map.h"
#include "engine/core/String.h"

namespace kelvo::test {

class FScopedEnv {
 public:
  FScopedEnv(const char* InName, const char* Value) : Name(InName) {
    if (const char* Old = std::getenv(Name)) Previous = Old;
    if (Value)
      ::setenv(Name, Value, 1);
    else
      ::unsetenv(Name);
  }
  ~FScopedEnv() {
    if (Previous)
      ::setenv(Name, Previous->c_str(), 1);
    else
      ::unsetenv(Name);
  }
  FScopedEnv(const FScopedEnv&) = delete;
  FScopedEnv& operator=(const FScopedEnv&) = delete;

 private:
  // Held as a bare pointer, so the name's text has to outlive this object.
  const char* Name;
  TOptional<FString> Previous;
};

}  // namespace kelvo::test
