#pragma once
// What the test classes of the framework tests note down, in order. Classes
// made by the engine (subsystems, controllers) note here while an
// FScopedNotes lives, and nowhere otherwise.

#include <vector>

#include "engine/core/String.h"

namespace kelvo::framework_tests {

void Note(const FString& what);

class FScopedNotes {
 public:
  FScopedNotes();
  ~FScopedNotes();
  FScopedNotes(const FScopedNotes&) = delete;
  FScopedNotes& operator=(const FScopedNotes&) = delete;

  // The notes so far; clears them.
  std::vector<FString> Take();
  const std::vector<FString>& Peek() const { return Notes; }

 private:
  std::vector<FString> Notes;
};

}  // namespace kelvo::framework_tests
