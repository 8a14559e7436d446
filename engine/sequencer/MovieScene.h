#pragma once
// UMovieScene: what a sequence plays. Possessables are slots for objects that
// exist outside the sequence; each has a binding holding the tracks that
// animate its object. Times are tick frames at the tick resolution; the
// display rate is the frame rate the sequence is shown and rendered at.

#include <utility>
#include <vector>

#include "engine/core/Guid.h"
#include "engine/object/WeakObjectPtr.h"
#include "engine/sequencer/FrameRate.h"
#include "engine/sequencer/MovieSceneCameraCutTrack.h"
#include "engine/sequencer/MovieSceneTrack.h"

class FMovieScenePossessable {
 public:
  FMovieScenePossessable(const FGuid& guid, FString name, UClass* possessedObjectClass)
      : Guid(guid), Name(std::move(name)), PossessedObjectClass(possessedObjectClass) {}

  const FGuid& GetGuid() const noexcept { return Guid; }
  const FString& GetName() const noexcept { return Name; }
  UClass* GetPossessedObjectClass() const noexcept { return PossessedObjectClass; }

 private:
  FGuid Guid;
  FString Name;
  UClass* PossessedObjectClass;  // classes live for the process
};

class FMovieSceneBinding {
 public:
  FMovieSceneBinding(const FGuid& objectGuid, FString name) : ObjectGuid(objectGuid), Name(std::move(name)) {}

  const FGuid& GetObjectGuid() const noexcept { return ObjectGuid; }
  const FString& GetName() const noexcept { return Name; }
  // Live tracks in the order they were added.
  std::vector<UMovieSceneTrack*> GetTracks() const;
  void AddTrack(UMovieSceneTrack& track) { Tracks.emplace_back(&track); }

 private:
  FGuid ObjectGuid;
  FString Name;
  std::vector<TWeakObjectPtr<UMovieSceneTrack>> Tracks;
};

class UMovieScene : public UObject {
  KELVO_CLASS(UMovieScene, UObject)

 public:
  static constexpr FFrameRate DefaultTickResolution{24000, 1};
  static constexpr FFrameRate DefaultDisplayRate{30, 1};

  FFrameRate GetTickResolution() const noexcept { return TickResolution; }
  // Changes the rate without moving any key: key frames keep their numbers.
  void SetTickResolutionDirectly(FFrameRate tickResolution) noexcept { TickResolution = tickResolution; }
  FFrameRate GetDisplayRate() const noexcept { return DisplayRate; }
  void SetDisplayRate(FFrameRate displayRate) noexcept { DisplayRate = displayRate; }

  // Adds a possessable of `possessedObjectClass` and its (empty) binding.
  FGuid AddPossessable(const FString& name, UClass* possessedObjectClass);
  const std::vector<FMovieScenePossessable>& GetPossessables() const noexcept { return Possessables; }
  int32 GetPossessableCount() const noexcept { return static_cast<int32>(Possessables.size()); }
  const FMovieScenePossessable* FindPossessable(const FGuid& guid) const;

  const std::vector<FMovieSceneBinding>& GetBindings() const noexcept { return ObjectBindings; }
  const FMovieSceneBinding* FindBinding(const FGuid& guid) const;

  // A new track of `trackClass` (a UMovieSceneTrack class) on a binding; null
  // for an unknown binding or another class.
  UMovieSceneTrack* AddTrack(UClass* trackClass, const FGuid& objectGuid);
  template <class T>
  T* AddTrack(const FGuid& objectGuid) {
    return static_cast<T*>(AddTrack(T::StaticClass(), objectGuid));
  }
  // The first track of `trackClass` on a binding, whose track name is
  // `trackName` unless that is none.
  UMovieSceneTrack* FindTrack(const UClass* trackClass, const FGuid& objectGuid,
                              const FName& trackName = NAME_None) const;
  template <class T>
  T* FindTrack(const FGuid& objectGuid, const FName& trackName = NAME_None) const {
    return static_cast<T*>(FindTrack(T::StaticClass(), objectGuid, trackName));
  }

  // The scene's camera-cut track, made on first use.
  UMovieSceneCameraCutTrack* AddCameraCutTrack();
  UMovieSceneCameraCutTrack* GetCameraCutTrack() const { return CameraCutTrack.Get(); }

  // Tick frames the sequence plays; empty until set.
  const TRange<FFrameNumber>& GetPlaybackRange() const noexcept { return PlaybackRange; }
  void SetPlaybackRange(const TRange<FFrameNumber>& range) { PlaybackRange = range; }

 private:
  FFrameRate TickResolution = DefaultTickResolution;
  FFrameRate DisplayRate = DefaultDisplayRate;
  std::vector<FMovieScenePossessable> Possessables;
  std::vector<FMovieSceneBinding> ObjectBindings;
  TWeakObjectPtr<UMovieSceneCameraCutTrack> CameraCutTrack;
  TRange<FFrameNumber> PlaybackRange = TRange<FFrameNumber>::Empty();
};
