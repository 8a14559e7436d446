#pragma once
// One user-facing error: where it came from, the text shown, and the id it
// was given when it joined the error list.

#include <cstdint>

#include "engine/core/String.h"

enum class EErrorType : std::uint8_t {
  // No specific source: an empty record, a failed settings save.
  NULLERROR = 0,
  // A failed log-in or profile request.
  Login = 1,
  PasswordReset = 2,
};

struct FKelvoError {
  EErrorType Error = EErrorType::NULLERROR;
  FString ErrorMessage;
  // 15 upper-case letters, given by the error list.
  FString ErrorID;

  friend bool operator==(const FKelvoError&, const FKelvoError&) = default;
};
