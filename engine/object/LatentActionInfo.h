#pragma once
// FLatentActionInfo: names the function of an object that an asynchronous
// engine call runs on the game thread when it completes. The callback runs
// only while the target is alive; a target that died in the meantime is
// simply not called.

#include <cstdint>

#include "engine/object/WeakObjectPtr.h"

struct FLatentActionInfo {
  FLatentActionInfo() = default;
  FLatentActionInfo(std::int32_t InLinkage, std::int32_t InUUID, const char* InFunction, UObject* InTarget)
      : Linkage(InLinkage), UUID(InUUID), ExecutionFunction(InFunction), CallbackTarget(InTarget) {}

  std::int32_t Linkage = 0;
  std::int32_t UUID = 0;
  FName ExecutionFunction;
  UObject* CallbackTarget = nullptr;
};

namespace kelvo::object {

// Game thread: calls the callback when `Target` (taken from the record when the
// call started) is still alive. False when it was not called.
inline bool RunLatentCallback(const FLatentActionInfo& Info, const TWeakObjectPtr<UObject>& Target) {
  UObject* Object = Target.Get();
  if (!Object || Info.ExecutionFunction.IsNone()) return false;
  return Object->CallFunctionByName<void()>(Info.ExecutionFunction);
}

}  // namespace kelvo::object
