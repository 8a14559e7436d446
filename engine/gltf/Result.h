#pragma once
// Outcome of a reader operation: a value, or a one-line reason why there is none.

#include <utility>
#include <variant>

#include "engine/core/String.h"

namespace kelvo::gltf {

struct FGltfError {
  FString Reason;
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

 private:
  std::variant<T, FGltfError> State;
};

inline FGltfError Fail(FString reason) { return FGltfError{std::move(reason)}; }

}  // namespace kelvo::gltf
