#pragma once
// Outcome of a reader operation: a value, or a one-line reason why there is none.

#include <utility>
#include <variant>

#include "engine/core/String.h"

namespace kelvo::gltf {

struct FGltfError {
  FString Reason;
  // A document of glTF 1.x: well formed for its version, but not one this
  // reader reads. An importer may hand such a file to another reader.
  bool bOlderVersion = false;
};

template <class T>
class TGltfResult {
 public:
  TGltfResult(T value) : State(std::in_place_index<0>, std::move(value)) {}
  TGltfResult(FGltfError error) : State(std::in_place_index<1>, std::move(error)) {}

  bool IsOk() const noexcept { return State.index() == 0; }
  explicit operator bool() const noexcept { return IsOk(); }

  const T& Value() const& { return std::get<0>(State); }
  T& Value() & { return std::get<0>(State); }
  T&& Value() && { return std::get<0>(std::move(State)); }

  // Empty when the operation succeeded.
  FString Error() const { return IsOk() ? FString() : std::get<1>(State).Reason; }
  bool IsOlderVersion() const { return !IsOk() && std::get<1>(State).bOlderVersion; }

 private:
  std::variant<T, FGltfError> State;
};

inline FGltfError Fail(FString reason) { return FGltfError{std::move(reason)}; }
inline FGltfError FailOlderVersion(FString reason) { return FGltfError{std::move(reason), true}; }

}  // namespace kelvo::gltf
