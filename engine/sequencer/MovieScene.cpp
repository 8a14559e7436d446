/*
 * Builds and searches the contents of a movie scene: possessables, their bindings and the tracks
 * attached to them. Adding a possessable yields the id that later calls use to attach or find
 * tracks. The camera cut track belongs to no binding and is held separately. Tracks are held
 * through references that may expire, so they are resolved again at each lookup.
 */
#include "engine/sequencer/MovieScene.h"

#include <algorithm>

KELVO_IMPLEMENT_CLASS(UMovieScene, "MovieScene", "/Script/MovieScene")

namespace {

// The binding of `guid` in a const or mutable list; null when absent.
template <class Bindings>
auto FindBindingIn(Bindings& bindings, const FGuid& guid) -> decltype(&bindings.front()) {
  // A linear search; the pointer returned goes into the vector and is invalid once the vector
  // reallocates.
  const auto it = std::find_if(bindings.begin(), bindings.end(),
                               [&guid](const FMovieSceneBinding& b) { return b.GetObjectGuid() == guid; });
  return it == bindings.end() ? nullptr : &*it;
}

}  // namespace

std::vector<UMovieSceneTrack*> FMovieSceneBinding::GetTracks() const {
  std::vector<UMovieSceneTrack*> live;
  live.reserve(Tracks.size());
  for (const auto& track : Tracks)
    if (UMovieSceneTrack* t = track.Get()) live.push_back(t);
  return live;
}

FGuid UMovieScene::AddPossessable(const FString& name, UClass* possessedObjectClass) {
  const FGuid guid = FGuid::NewGuid();
  // Both lists get the same id: this one serves FindPossessable, the other FindBinding and the
  // track calls.
  Possessables.emplace_back(guid, name, possessedObjectClass);
  ObjectBindings.emplace_back(guid, name);
  return guid;
}

const FMovieScenePossessable* UMovieScene::FindPossessable(const FGuid& guid) const {
  const auto it = std::find_if(Possessables.begin(), Possessables.end(),
                               [&guid](const FMovieScenePossessable& p) { return p.GetGuid() == guid; });
  return it == Possessables.end() ? nullptr : &*it;
}

const FMovieSceneBinding* UMovieScene::FindBinding(const FGuid& guid) const {
  return FindBindingIn(ObjectBindings, guid);
}

UMovieSceneTrack* UMovieScene::AddTrack(UClass* trackClass, const FGuid& objectGuid) {
  // Looked up before the track is made, so an unknown id creates no object.
  FMovieSceneBinding* binding = FindBindingIn(ObjectBindings, objectGuid);
  if (!binding || !trackClass) return nullptr;
  UMovieSceneTrack* track = NewObject<UMovieSceneTrack>(this, trackClass);
  if (track) binding->AddTrack(*track);
  return track;
}

UMovieSceneTrack* UMovieScene::FindTrack(const UClass* trackClass, const FGuid& objectGuid,
                                         const FName& trackName) const {
  const FMovieSceneBinding* binding = FindBinding(objectGuid);
  if (!binding || !trackClass) return nullptr;
  for (UMovieSceneTrack* track : binding->GetTracks()) {
    // Subclasses match too, and the first match in binding order wins. A none name accepts a track
    // of any name.
    if (!track->IsA(trackClass)) continue;
    if (trackName.IsNone() || track->GetTrackName() == trackName) return track;
  }
  return nullptr;
}

UMovieSceneCameraCutTrack* UMovieScene::AddCameraCutTrack() {
  // Repeated calls return the same track while it lives; once the reference is empty, a new one is
  // made.
  if (UMovieSceneCameraCutTrack* existing = CameraCutTrack.Get()) return existing;
  UMovieSceneCameraCutTrack* track = NewObject<UMovieSceneCameraCutTrack>(this);
  CameraCutTrack = track;
  return track;
}
