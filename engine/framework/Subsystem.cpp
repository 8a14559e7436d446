/*
 * Creates one subsystem for each constructible class under a base class, and ends them in reverse
 * order of finished initialization. Initialize walks the registered classes, and a subsystem can
 * pull in another early through InitializeDependency; both paths meet in AddAndInitialize, which
 * returns an existing instance instead of making a second.
 */
#include "engine/framework/Subsystem.h"

#include <algorithm>

#include "engine/framework/GameInstance.h"

KELVO_IMPLEMENT_CLASS(USubsystem, "Subsystem", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UEngineSubsystem, "EngineSubsystem", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UGameInstanceSubsystem, "GameInstanceSubsystem", "/Script/Engine")

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const { return Cast<UGameInstance>(GetOuter()); }

FSubsystemCollectionBase::~FSubsystemCollectionBase() {
  // An owner freed without Deinitialize still lets its subsystems go.
  for (const TWeakObjectPtr<USubsystem>& s : Subsystems)
    if (USubsystem* subsystem = s.Get()) subsystem->MarkAsGarbage();
}

void FSubsystemCollectionBase::Initialize(UObject* outer, UClass* baseClass) {
  if (bInitialized || !outer || !baseClass) return;
  Outer = outer;
  BaseClass = baseClass;
  // Set before the loop because subsystems may call InitializeDependency from their own
  // Initialize, and it returns null while this is false.
  bInitialized = true;
  for (UClass* cls : FClassRegistry::Get().GetDerivedClasses(baseClass))
    if (cls->CanConstruct()) AddAndInitialize(cls);
}

USubsystem* FSubsystemCollectionBase::AddAndInitialize(UClass* cls) {
  for (const TWeakObjectPtr<USubsystem>& s : Subsystems)
    if (USubsystem* subsystem = s.Get(); subsystem && subsystem->GetClass() == cls) return subsystem;
  // A class that refused once is not built and asked again until Deinitialize clears the list.
  if (std::find(Declined.begin(), Declined.end(), cls) != Declined.end()) return nullptr;
  USubsystem* subsystem = NewObject<USubsystem>(Outer, cls);
  if (!subsystem) return nullptr;
  if (!subsystem->ShouldCreateSubsystem(Outer)) {
    Declined.push_back(cls);
    subsystem->MarkAsGarbage();
    return nullptr;
  }
  // Listed before its Initialize runs, so a dependency that asks back for it finds this instance
  // instead of recursing; that instance may be only partly initialized.
  Subsystems.emplace_back(subsystem);
  subsystem->Initialize(*this);
  // Recorded only after Initialize returns. If A asks for B while starting, Subsystems holds A, B
  // but Finished holds B, A, so A ends before B.
  Finished.emplace_back(subsystem);
  return subsystem;
}

USubsystem* FSubsystemCollectionBase::InitializeDependency(UClass* cls) {
  if (!bInitialized || !cls || !cls->IsChildOf(BaseClass)) return nullptr;
  if (USubsystem* existing = GetSubsystem(cls)) return existing;
  if (cls->CanConstruct()) return AddAndInitialize(cls);
  // An abstract class: the first registered class that derives from it.
  for (UClass* derived : FClassRegistry::Get().GetDerivedClasses(cls))
    if (derived->CanConstruct())
      if (USubsystem* s = AddAndInitialize(derived)) return s;
  return nullptr;
}

USubsystem* FSubsystemCollectionBase::GetSubsystem(const UClass* cls) const {
  if (!cls) return nullptr;
  // An exact match is preferred over a derived one, whatever their order in the list.
  for (const TWeakObjectPtr<USubsystem>& s : Subsystems)
    if (USubsystem* subsystem = s.Get(); subsystem && subsystem->GetClass() == cls) return subsystem;
  for (const TWeakObjectPtr<USubsystem>& s : Subsystems)
    if (USubsystem* subsystem = s.Get(); subsystem && subsystem->IsA(cls)) return subsystem;
  return nullptr;
}

void FSubsystemCollectionBase::Deinitialize() {
  if (!bInitialized) return;
  // A subsystem that depends on another finished Initialize after it, so it
  // ends first; the ones it depends on are still there while it ends.
  while (!Finished.empty()) {
    USubsystem* subsystem = Finished.back().Get();
    if (subsystem) subsystem->Deinitialize();
    Finished.pop_back();
  }
  // Marked only after every Deinitialize has run, so GetSubsystem can still find the others during
  // shutdown.
  for (const TWeakObjectPtr<USubsystem>& s : Subsystems)
    if (USubsystem* subsystem = s.Get()) subsystem->MarkAsGarbage();
  Subsystems.clear();
  Declined.clear();
  bInitialized = false;
  Outer = nullptr;
}
