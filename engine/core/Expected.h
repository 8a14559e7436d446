#pragma once
// One shape for a failure inside the engine: what kind it was, the words for
// the user, and where in our code it was raised. TExpected<T> carries either a
// value or that error, so a function says how it failed in its return type
// instead of a bool and an out-parameter. Callers that speak an older form
// (bool plus FString&, a subsystem's own error enum) map it at their edge.

#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo {

enum class EErrorCode : uint8 {
  Unknown,
  InvalidArgument,  // the caller's input cannot be used as it stands
  NotFound,
  WrongKind,  // it exists but is not the kind asked for (a folder for a file)
  TooLarge,
  Io,  // the system refused a read, write or rename
  OutOfMemory,
  Malformed,   // bytes or text that do not parse
  Unresolved,  // a name bound at run time that nothing answers to
};

const char* LexToString(EErrorCode Code);

// Where in our code a call was made, taken as a default argument. (Not
// std::source_location: clang with this standard library lacks it.)
struct FSourceLocation {
  const char* File = "";
  unsigned Line = 0;
  static constexpr FSourceLocation Current(const char* InFile = __builtin_FILE(), unsigned InLine = __builtin_LINE()) {
    return {InFile, InLine};
  }
};

struct FError {
  EErrorCode Code = EErrorCode::Unknown;
  FString Message;
  // "file:line" of the code that raised it; for logs, never shown to the user.
  FString Where;

  static FError Make(EErrorCode InCode, FString InMessage, const FSourceLocation Location = FSourceLocation::Current());

  // "Message (Code at Where)", the form logs use.
  FString Describe() const;
};

// Marks the error side when it is constructed, as in `return Unexpected(...)`.
struct FUnexpected {
  FError Error;
};

inline FUnexpected Unexpected(EErrorCode Code, FString Message,
                              const FSourceLocation Location = FSourceLocation::Current()) {
  return {FError::Make(Code, std::move(Message), Location)};
}
inline FUnexpected Unexpected(FError Error) { return {std::move(Error)}; }

template <typename T>
class [[nodiscard]] TExpected {
  static_assert(!std::is_reference_v<T> && !std::is_same_v<std::remove_cv_t<T>, FError>,
                "TExpected holds a value, never a reference or a second error");

 public:
  TExpected() requires std::is_default_constructible_v<T> : State(std::in_place_index<0>) {}
  TExpected(T Value) : State(std::in_place_index<0>, std::move(Value)) {}
  TExpected(FUnexpected InFailure) : State(std::in_place_index<1>, std::move(InFailure.Error)) {}

  bool HasValue() const { return State.index() == 0; }
  explicit operator bool() const { return HasValue(); }

  // Only on success; asking a failure for its value is a programming fault.
  T& Value() & { return std::get<0>(State); }
  const T& Value() const& { return std::get<0>(State); }
  T&& Value() && { return std::get<0>(std::move(State)); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }

  // Only on failure.
  const FError& Error() const { return std::get<1>(State); }

  template <typename U>
  T ValueOr(U&& Fallback) const& {
    return HasValue() ? Value() : static_cast<T>(std::forward<U>(Fallback));
  }

  // The old bool-plus-out-parameter form: true with OutValue set, or false
  // with OutMessage set to the error's words and OutValue untouched.
  bool Into(T& OutValue, FString& OutMessage) && {
    if (!HasValue()) {
      OutMessage = Error().Message;
      return false;
    }
    OutValue = std::move(Value());
    return true;
  }

 private:
  std::variant<T, FError> State;
};

template <>
class [[nodiscard]] TExpected<void> {
 public:
  TExpected() = default;
  TExpected(FUnexpected InFailure) : Failure(std::move(InFailure.Error)), Failed(true) {}

  bool HasValue() const { return !Failed; }
  explicit operator bool() const { return HasValue(); }
  const FError& Error() const { return Failure; }

  bool Into(FString& OutMessage) && {
    if (Failed) OutMessage = Failure.Message;
    return !Failed;
  }

 private:
  FError Failure;
  bool Failed = false;
};

}  // namespace kelvo
