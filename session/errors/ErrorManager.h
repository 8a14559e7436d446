#pragma once
// UErrorManager: the errors the user should see, oldest first. Failed account
// requests add to it; the content adds, looks up and dismisses entries. Ids
// compare without regard to letter case. Game thread only.

#include <vector>

#include "engine/object/Object.h"
#include "session/errors/KelvoError.h"

class UErrorManager : public UObject {
  KELVO_CLASS(UErrorManager, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  // Stores a copy under a new id (any id it carries is replaced) and returns it.
  FKelvoError AddError(FKelvoError NewError);
  FKelvoError AddNewError(EErrorType Error, FString ErrorMessage);
  // Removes every entry with this id.
  void ClearError(FString ErrorID);
  void ClearMostRecentError();
  // Removes every entry of this type, not only the latest.
  void ClearRecentError(EErrorType Error);
  // The oldest entry with this id, or an empty error.
  FKelvoError GetError(FString ErrorID) const;
  std::vector<FKelvoError> GetErrorList() const { return Errors; }
  // The newest entry, or an empty error.
  FKelvoError GetMostRecentError() const;
  // The newest entry of this type, or an empty error.
  FKelvoError GetRecentError(EErrorType Error) const;

 private:
  // 15 letters A-Z from the C library's generator, unique in the list.
  FString GenerateErrorID() const;

  std::vector<FKelvoError> Errors;
};
