#pragma once
// Names a binding of a sequence for another part of the same sequence, such
// as the camera a cut switches to. Sequences here have no sub-sequences, so a
// binding is always one of the root sequence's.

#include "engine/core/Guid.h"

class FMovieSceneObjectBindingID {
 public:
  FMovieSceneObjectBindingID() = default;
  explicit FMovieSceneObjectBindingID(const FGuid& guid) : Guid(guid) {}

  const FGuid& GetGuid() const noexcept { return Guid; }
  bool IsValid() const noexcept { return Guid.IsValid(); }
  friend bool operator==(const FMovieSceneObjectBindingID&, const FMovieSceneObjectBindingID&) = default;

 private:
  FGuid Guid;
};
