/*
 * Keeps one static pointer to the list of the live FScopedNotes, so Note appends there from
 * anywhere in the program and drops the text when the pointer is null.
 */
#include "engine/framework/tests/FrameworkTestLog.h"

namespace kelvo::framework_tests {
namespace {

std::vector<FString>*& Current() {
  static std::vector<FString>* current = nullptr;
  return current;
}

}  // namespace

void Note(const FString& what) {
  if (std::vector<FString>* notes = Current()) notes->push_back(what);
}

FScopedNotes::FScopedNotes() { Current() = &Notes; }

FScopedNotes::~FScopedNotes() {
  // Clears the pointer only if it is still its own, so a newer list stays current.
  if (Current() == &Notes) Current() = nullptr;
}

std::vector<FString> FScopedNotes::Take() {
  std::vector<FString> out;
  out.swap(Notes);
  return out;
}

}  // namespace kelvo::framework_tests
