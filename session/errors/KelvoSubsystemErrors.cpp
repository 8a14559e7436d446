// The hub's error list.

#include "session/KelvoSubsystem.h"
#include "session/errors/ErrorManager.h"

// Makes the manager on the first call and keeps it in ErrorManager; another, empty one is made
// only if Get() gives null again.
UErrorManager* UKelvoSubsystem::GetErrorManager() {
  if (UErrorManager* Existing = ErrorManager.Get()) return Existing;
  UErrorManager* Made = NewObject<UErrorManager>(GetTransientPackage());
  ErrorManager = Made;
  return Made;
}

void UKelvoSubsystem::RegisterErrorFunctions(UClass& Class) {
  Class.AddMemberFunction("GetErrorManager", &UKelvoSubsystem::GetErrorManager);
}
