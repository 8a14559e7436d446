/*
 * Ties the lifetime of an asynchronous action to a game instance. Registration finds the instance
 * from a context object and adds the action to its referenced objects; SetReadyToDestroy takes it
 * off again and marks it as garbage. The weak pointer to the instance links the two steps and lets
 * an instance that is already gone be skipped.
 */
#include "engine/framework/BlueprintAsyncActionBase.h"

#include "engine/framework/GameInstance.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(UBlueprintAsyncActionBase, "BlueprintAsyncActionBase", "/Script/Engine")

void UBlueprintAsyncActionBase::RegisterWithGameInstance(const UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject)) return;
  // The game instance itself, or an object inside it (a subsystem), will do
  // before the world exists; anything else goes through its world.
  UGameInstance* gameInstance = const_cast<UGameInstance*>(Cast<UGameInstance>(WorldContextObject));
  if (!gameInstance) gameInstance = WorldContextObject->GetTypedOuter<UGameInstance>();
  if (!gameInstance) {
    const UWorld* world = WorldContextObject->GetWorld();
    gameInstance = world ? world->GetGameInstance() : nullptr;
  }
  if (gameInstance) RegisterWithGameInstance(gameInstance);
}

void UBlueprintAsyncActionBase::RegisterWithGameInstance(UGameInstance* GameInstance) {
  if (!IsValid(GameInstance)) return;
  // Leaving the previous instance first means the action is held by one instance at a time, the
  // one SetReadyToDestroy will release it from.
  if (UGameInstance* previous = RegisteredWithGameInstance.Get()) previous->UnregisterReferencedObject(this);
  GameInstance->RegisterReferencedObject(this);
  RegisteredWithGameInstance = GameInstance;
}

void UBlueprintAsyncActionBase::SetReadyToDestroy() {
  if (UGameInstance* gameInstance = RegisteredWithGameInstance.Get()) gameInstance->UnregisterReferencedObject(this);
  RegisteredWithGameInstance.Reset();
  MarkAsGarbage();
}
