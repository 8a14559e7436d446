/*
 * Keeps the user-visible errors in one vector in order of arrival, so the back is the newest
 * entry. Both ways of adding end in AddError, which stamps the id under which the entry can later
 * be found or removed. Lookups hand out copies, so changing a returned error leaves the list as it
 * was. A lookup without a match gives a default-built error, whose id is empty.
 */
#include "session/errors/ErrorManager.h"

#include <algorithm>
#include <cstdlib>

KELVO_IMPLEMENT_CLASS(UErrorManager, "ErrorManager", "/Script/KELVO")

namespace {
constexpr int kErrorIdLength = 15;
}

void UErrorManager::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("AddError", &UErrorManager::AddError);
  Class.AddMemberFunction("AddNewError", &UErrorManager::AddNewError);
  Class.AddMemberFunction("ClearError", &UErrorManager::ClearError);
  Class.AddMemberFunction("ClearMostRecentError", &UErrorManager::ClearMostRecentError);
  Class.AddMemberFunction("ClearRecentError", &UErrorManager::ClearRecentError);
  Class.AddMemberFunction("GetError", &UErrorManager::GetError);
  Class.AddMemberFunction("GetErrorList", &UErrorManager::GetErrorList);
  Class.AddMemberFunction("GetMostRecentError", &UErrorManager::GetMostRecentError);
  Class.AddMemberFunction("GetRecentError", &UErrorManager::GetRecentError);
}

// Draws whole ids until one is free. The test ignores letter case just as GetError and ClearError
// do, so a new id cannot also match an older entry there.
FString UErrorManager::GenerateErrorID() const {
  for (;;) {
    FString Id(kErrorIdLength, 'A');
    for (char& Letter : Id) Letter = static_cast<char>('A' + std::rand() % 26);
    const bool bTaken = std::any_of(Errors.begin(), Errors.end(), [&Id](const FKelvoError& Entry) {
      return kelvo::str::EqualsIgnoreCase(Entry.ErrorID, Id);
    });
    if (!bTaken) return Id;
  }
}

// NewError is this function's own copy, so the caller's object does not receive the id; the return
// value is the way to learn it.
FKelvoError UErrorManager::AddError(FKelvoError NewError) {
  NewError.ErrorID = GenerateErrorID();
  Errors.push_back(NewError);
  return NewError;
}

FKelvoError UErrorManager::AddNewError(EErrorType Error, FString ErrorMessage) {
  return AddError(FKelvoError{Error, std::move(ErrorMessage), {}});
}

void UErrorManager::ClearError(FString ErrorID) {
  std::erase_if(Errors,
                [&ErrorID](const FKelvoError& Entry) { return kelvo::str::EqualsIgnoreCase(Entry.ErrorID, ErrorID); });
}

void UErrorManager::ClearMostRecentError() {
  // pop_back on an empty vector is undefined behaviour, hence the test.
  if (!Errors.empty()) Errors.pop_back();
}

void UErrorManager::ClearRecentError(EErrorType Error) {
  std::erase_if(Errors, [Error](const FKelvoError& Entry) { return Entry.Error == Error; });
}

FKelvoError UErrorManager::GetError(FString ErrorID) const {
  const auto Found = std::find_if(Errors.begin(), Errors.end(), [&ErrorID](const FKelvoError& Entry) {
    return kelvo::str::EqualsIgnoreCase(Entry.ErrorID, ErrorID);
  });
  return Found == Errors.end() ? FKelvoError{} : *Found;
}

FKelvoError UErrorManager::GetMostRecentError() const { return Errors.empty() ? FKelvoError{} : Errors.back(); }

FKelvoError UErrorManager::GetRecentError(EErrorType Error) const {
  // Searching from the back makes the first match the newest one.
  const auto Found =
      std::find_if(Errors.rbegin(), Errors.rend(), [Error](const FKelvoError& Entry) { return Entry.Error == Error; });
  return Found == Errors.rend() ? FKelvoError{} : *Found;
}
