#pragma once
// FLatentActionInfo: names the function of an object that an asynchronous
// engine call runs on the game thread when it completes. The callback runs
// only while the target is alive; a target that died in the meantime is
// simply not called.

#include <atomic>
#include <cstdint>

#include "engine/object/WeakObjectPtr.h"

struct FLatentActionInfo {
  FLatentActionInfo() = default;
  FLatentActionInfo(std::int32_t InLinkage, std::int32_t InUUID, const char* InFunction, UObject* InTarget)
      : Linkage(InLinkage), UUID(InUUID), ExecutionFunction(InFunction), CallbackTarget(InTarget) {}

  // A record for `Function` of `Target` with an id no other record of this
  // process has, so two calls in flight are never taken for one.
  static FLatentActionInfo ForCallback(const char* Function, UObject* Target) {
    static std::atomic<std::int32_t> LastUUID{0};
    return FLatentActionInfo(0, LastUUID.fetch_add(1, std::memory_order_relaxed) + 1, Function, Target);
  }

  std::int32_t Linkage = 0;
  std::int32_t UUID = 0;
  FName ExecutionFunction;
  UObject* CallbackTarget = nullptr;
};

namespace kelvo::object {

// Game thread: calls the callback when `Target` (taken from the record when the
// call started) is still alive. False when it was not called. A live target
// without the named void() function is a fault in the caller's record and is
// logged as an error.
inline bool RunLatentCallback(const FLatentActionInfo& Info, const TWeakObjectPtr<UObject>& Target) {
  UObject* Object = Target.Get();
  if (!Object) return false;
  if (!Info.ExecutionFunction.IsNone() && Object->CallFunctionByName<void()>(Info.ExecutionFunction)) return true;
  // A function of the name with another signature was logged by the call.
  if (!Object->ImplementsFunction(Info.ExecutionFunction))
    LogUnresolvedFunction(Object->GetClass(), Info.ExecutionFunction, "latent callback");
  return false;
}

}  // namespace kelvo::object
