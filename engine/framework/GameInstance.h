#pragma once
// UGameInstance: lives for the whole run. It owns the game instance
// subsystems, the local players and the objects registered with it (async
// actions), and knows the world the game plays in.

#include <vector>

#include "engine/core/String.h"
#include "engine/framework/Subsystem.h"

class UGameViewportClient;
class ULocalPlayer;
class UWorld;

class UGameInstance : public UObject {
  KELVO_CLASS(UGameInstance, UObject)

 public:
  UGameInstance();
  ~UGameInstance() override;

  // Makes every registered UGameInstanceSubsystem that can be made, in
  // registration order, and initialises it.
  virtual void Init();
  // Removes the local players, deinitialises the subsystems in reverse order
  // and lets go of the registered objects.
  virtual void Shutdown();

  UWorld* GetWorld() const override;
  void SetWorld(UWorld* world);
  UGameViewportClient* GetGameViewportClient() const;
  void SetGameViewportClient(UGameViewportClient* viewportClient);

  template <class T>
  T* GetSubsystem() const {
    return static_cast<T*>(Subsystems.GetSubsystem(T::StaticClass()));
  }
  USubsystem* GetSubsystemBase(const UClass* cls) const { return Subsystems.GetSubsystem(cls); }
  template <class I>
  I* GetSubsystemImplementing() const {
    return Subsystems.GetSubsystemImplementing<I>();
  }
  template <class T>
  std::vector<T*> GetSubsystemArray() const {
    return Subsystems.GetSubsystemArray<T>();
  }

  // Local players in the order they were added.
  std::vector<ULocalPlayer*> GetLocalPlayers() const;
  int32 GetNumLocalPlayers() const { return static_cast<int32>(GetLocalPlayers().size()); }
  ULocalPlayer* GetLocalPlayerByIndex(int32 index) const;
  ULocalPlayer* GetFirstGamePlayer() const { return GetLocalPlayerByIndex(0); }
  ULocalPlayer* FindLocalPlayerFromControllerId(int32 controllerId) const;

  // Adds a local player for `controllerId` (-1: the lowest id not in use).
  // With bSpawnPlayerController and a world, it also gets its player
  // controller. Null, with OutError set, when the id is taken, the viewport's
  // player limit is reached or the controller cannot be spawned.
  ULocalPlayer* CreateLocalPlayer(int32 controllerId, FString& OutError, bool bSpawnPlayerController);
  // Destroys the player's controller and removes the player; false when it is
  // not a player of this game instance.
  bool RemoveLocalPlayer(ULocalPlayer* player);

  // Objects kept for as long as they are registered (async actions).
  void RegisterReferencedObject(UObject* object);
  void UnregisterReferencedObject(UObject* object);
  bool IsReferencedObject(const UObject* object) const;

  UClass* LocalPlayerClass = nullptr;

 private:
  FSubsystemCollectionBase Subsystems;
  std::vector<TWeakObjectPtr<ULocalPlayer>> LocalPlayers;
  std::vector<TWeakObjectPtr<UObject>> ReferencedObjects;
  TWeakObjectPtr<UWorld> World;
  TWeakObjectPtr<UGameViewportClient> ViewportClient;
};
