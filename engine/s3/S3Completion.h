#pragma once
// FS3Completion: what an S3 call runs on the game thread when it completes.
// Native callers name a method of their own class (checked by the compiler);
// a latent action record names a function, for callers that only have a name.
// The target is held weak either way: one that died is simply not called.

#include <functional>
#include <type_traits>

#include "engine/object/LatentActionInfo.h"

class FS3Completion {
 public:
  // The named form, as content and older callers pass it.
  FS3Completion(const FLatentActionInfo& Info) : Target(Info.CallbackTarget), Latent(Info) {}

  // Target's Method, called only while Target is alive.
  template <class T>
  static FS3Completion Of(T* Target, void (T::*Method)()) {
    static_assert(std::is_base_of_v<UObject, T>, "an S3 completion's target is an object");
    FS3Completion Completion;
    Completion.Target = Target;
    if (Method) Completion.Native = [Method](UObject& Object) { (static_cast<T&>(Object).*Method)(); };
    return Completion;
  }

  const TWeakObjectPtr<UObject>& GetTarget() const noexcept { return Target; }
  bool IsTyped() const noexcept { return static_cast<bool>(Native); }

  // Game thread: runs the completion while the target is alive. False when
  // it was not run; a live target without the named function is logged.
  bool Run() const {
    UObject* Object = Target.Get();
    if (!Object) return false;
    if (Native) {
      Native(*Object);
      return true;
    }
    return kelvo::object::RunLatentCallback(Latent, Target);
  }

  // For the log: the function the completion runs.
  FString Describe() const { return IsTyped() ? FString("a native completion") : Latent.ExecutionFunction.ToString(); }

 private:
  FS3Completion() = default;

  TWeakObjectPtr<UObject> Target;
  FLatentActionInfo Latent;
  std::function<void(UObject&)> Native;
};
