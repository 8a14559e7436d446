#pragma once
// Subsystems: objects that live as long as their owner (here the game
// instance). The owner makes one of every registered, constructible subclass
// when it starts and ends them in reverse order when it stops.
//
// A class registers when its StaticClass first runs, which its
// KELVO_IMPLEMENT_CLASS arranges at start-up. In a static library that object
// file may be dropped by the linker when nothing refers to it; an application
// names such classes (calls their StaticClass) before the game instance starts.

#include <vector>

#include "engine/object/WeakObjectPtr.h"

class UGameInstance;
class USubsystem;

// The owner's set of subsystems, handed to each Initialize so that a subsystem
// can have another one initialised before itself.
class FSubsystemCollectionBase {
 public:
  FSubsystemCollectionBase() = default;
  FSubsystemCollectionBase(const FSubsystemCollectionBase&) = delete;
  FSubsystemCollectionBase& operator=(const FSubsystemCollectionBase&) = delete;
  ~FSubsystemCollectionBase();

  // Makes every registered subclass of `baseClass` that can be constructed and
  // agrees to ShouldCreateSubsystem, in registration order, inside `outer`.
  void Initialize(UObject* outer, UClass* baseClass);
  // Deinitializes in the reverse order in which Initialize finished, then
  // marks the subsystems as garbage.
  void Deinitialize();

  // The subsystem of `cls` (of that class, or else the first derived from it),
  // initialising it first when it is not yet; null when none can be made.
  USubsystem* InitializeDependency(UClass* cls);
  template <class T>
  T* InitializeDependency() {
    return static_cast<T*>(InitializeDependency(T::StaticClass()));
  }

  USubsystem* GetSubsystem(const UClass* cls) const;
  // In the order they were made.
  template <class T>
  std::vector<T*> GetSubsystemArray() const {
    std::vector<T*> out;
    for (const TWeakObjectPtr<USubsystem>& s : Subsystems)
      if (T* t = Cast<T>(s.Get())) out.push_back(t);
    return out;
  }
  // The first subsystem, in the order they were made, that implements the
  // interface I; null when none does.
  template <class I>
  I* GetSubsystemImplementing() const {
    for (const TWeakObjectPtr<USubsystem>& s : Subsystems)
      if (I* i = dynamic_cast<I*>(s.Get())) return i;
    return nullptr;
  }
  bool IsInitialized() const noexcept { return bInitialized; }

 private:
  USubsystem* AddAndInitialize(UClass* cls);

  UObject* Outer = nullptr;
  UClass* BaseClass = nullptr;
  bool bInitialized = false;
  std::vector<UClass*> Declined;  // said no to ShouldCreateSubsystem
  // A subsystem is found from the moment it is made, also during its own Initialize.
  std::vector<TWeakObjectPtr<USubsystem>> Subsystems;  // in the order they were made
  std::vector<TWeakObjectPtr<USubsystem>> Finished;    // in the order Initialize returned
};

class USubsystem : public UObject {
  KELVO_CLASS(USubsystem, UObject)

 public:
  // Asked of a freshly made subsystem before Initialize; false discards it.
  virtual bool ShouldCreateSubsystem(UObject* Outer) const {
    (void)Outer;
    return true;
  }
  virtual void Initialize(FSubsystemCollectionBase& Collection) { (void)Collection; }
  virtual void Deinitialize() {}
};

// Lives as long as the running engine (UGameEngine::GetEngineSubsystem).
class UEngineSubsystem : public USubsystem {
  KELVO_CLASS(UEngineSubsystem, USubsystem)
};

class UGameInstanceSubsystem : public USubsystem {
  KELVO_CLASS(UGameInstanceSubsystem, USubsystem)

 public:
  UGameInstance* GetGameInstance() const;
};
