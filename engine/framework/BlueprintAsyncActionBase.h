#pragma once
// Base of asynchronous actions. A static factory of the subclass makes the
// action (in the transient package), registers it with the game instance,
// which keeps it until it is done, and returns it; the caller binds to its
// output events and calls Activate. When the action has reported its outcome
// it calls SetReadyToDestroy, which releases it.
//
//   UMyAction* UMyAction::DoThing(UObject* WorldContext) {
//     UMyAction* action = NewObject<UMyAction>();
//     action->RegisterWithGameInstance(WorldContext);
//     return action;
//   }

#include "engine/object/WeakObjectPtr.h"

class UGameInstance;

class UBlueprintAsyncActionBase : public UObject {
  KELVO_CLASS(UBlueprintAsyncActionBase, UObject)

 public:
  // Starts the work; called once by whoever made the action.
  virtual void Activate() {}

  // Keeps the action alive with the game instance of the context object's
  // world; nothing happens when there is none.
  virtual void RegisterWithGameInstance(const UObject* WorldContextObject);
  virtual void RegisterWithGameInstance(UGameInstance* GameInstance);

  // Unregisters from the game instance and marks the action as garbage; the
  // next collection frees it.
  virtual void SetReadyToDestroy();

 protected:
  TWeakObjectPtr<UGameInstance> RegisteredWithGameInstance;
};
