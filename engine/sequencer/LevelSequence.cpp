/*
 * Keeps a sequence's movie scene and a table from possessable ids to level objects. Binding adds
 * weak references under an id, and lookup turns them back into pointers, leaving out objects that
 * have gone. The ids are not checked against the movie scene.
 */
#include "engine/sequencer/LevelSequence.h"

#include <algorithm>

KELVO_IMPLEMENT_CLASS(ULevelSequence, "LevelSequence", "/Script/LevelSequence")

void ULevelSequence::Initialize() {
  // The old scene is inside this sequence and would otherwise live as long as it.
  if (UMovieScene* old = MovieScene.Get()) old->MarkAsGarbage();
  MovieScene = NewObject<UMovieScene>(this);
}

void ULevelSequence::BindPossessableObject(const FGuid& objectId, UObject& possessedObject, UObject* /*context*/) {
  if (!IsValid(&possessedObject)) return;
  // Creates an empty list for a new id, so the validity check has to come first.
  auto& objects = BoundObjects[objectId];
  const bool bAlreadyBound = std::any_of(objects.begin(), objects.end(),
                                         [&possessedObject](const auto& o) { return o.Get() == &possessedObject; });
  if (!bAlreadyBound) objects.emplace_back(&possessedObject);
}

void ULevelSequence::UnbindPossessableObjects(const FGuid& objectId) { BoundObjects.erase(objectId); }

std::vector<UObject*> ULevelSequence::LocateBoundObjects(const FGuid& objectId) const {
  std::vector<UObject*> live;
  if (const auto it = BoundObjects.find(objectId); it != BoundObjects.end()) {
    // Expired references are skipped but stay in the table until the id is unbound.
    for (const auto& object : it->second)
      if (UObject* o = object.Get()) live.push_back(o);
  }
  return live;
}

UObject* ULevelSequence::LocateBoundObject(const FGuid& objectId) const {
  const std::vector<UObject*> live = LocateBoundObjects(objectId);
  return live.empty() ? nullptr : live.front();
}
