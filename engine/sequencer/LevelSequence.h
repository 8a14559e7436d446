#pragma once
// ULevelSequence: a movie scene plus the objects of the level that its
// possessables stand for.

#include <unordered_map>
#include <vector>

#include "engine/core/Guid.h"
#include "engine/object/WeakObjectPtr.h"
#include "engine/sequencer/MovieScene.h"

class ULevelSequence : public UObject {
  KELVO_CLASS(ULevelSequence, UObject)

 public:
  // Gives the sequence a new, empty movie scene inside it; a previous one is
  // discarded.
  void Initialize();
  // Null before Initialize.
  UMovieScene* GetMovieScene() const { return MovieScene.Get(); }

  // Binds an object to a possessable. The engine resolves bindings relative to
  // `context`; here the object is referenced directly, so the context only
  // documents where the object lives.
  void BindPossessableObject(const FGuid& objectId, UObject& possessedObject, UObject* context);
  void UnbindPossessableObjects(const FGuid& objectId);
  // The live objects bound to a possessable, in binding order.
  std::vector<UObject*> LocateBoundObjects(const FGuid& objectId) const;
  // The first of them, or null.
  UObject* LocateBoundObject(const FGuid& objectId) const;

 private:
  TWeakObjectPtr<UMovieScene> MovieScene;
  std::unordered_map<FGuid, std::vector<TWeakObjectPtr<UObject>>> BoundObjects;
};
