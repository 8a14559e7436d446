#pragma once
// UMovieSceneTrack: an ordered list of sections of one kind; property tracks
// also name the property of the bound object that they drive.

#include <vector>

#include "engine/object/WeakObjectPtr.h"
#include "engine/sequencer/MovieSceneSection.h"

class UMovieSceneTrack : public UObject {
  KELVO_CLASS(UMovieSceneTrack, UObject)

 public:
  // A new section of the kind this track holds, inside the track but not yet
  // added to it. The base track holds no kind and makes none.
  virtual UMovieSceneSection* CreateNewSection() { return nullptr; }
  // Appends a section; one already on the track is not added twice.
  void AddSection(UMovieSceneSection& section);
  void RemoveSection(const UMovieSceneSection& section);
  bool HasSection(const UMovieSceneSection& section) const;
  // Live sections in the order they were added.
  std::vector<UMovieSceneSection*> GetAllSections() const;
  bool IsEmpty() const { return GetAllSections().empty(); }
  // The name FindTrack matches; none for a plain track.
  virtual FName GetTrackName() const { return NAME_None; }

 private:
  std::vector<TWeakObjectPtr<UMovieSceneSection>> Sections;
};

class UMovieScenePropertyTrack : public UMovieSceneTrack {
  KELVO_CLASS(UMovieScenePropertyTrack, UMovieSceneTrack)

 public:
  // `propertyPath` leads from the bound object to the property, dot-separated
  // ("CurrentCameraSettings.Location.X"); `propertyName` is its display name.
  void SetPropertyNameAndPath(FName propertyName, FString propertyPath);
  const FName& GetPropertyName() const noexcept { return PropertyName; }
  const FString& GetPropertyPath() const noexcept { return PropertyPath; }
  FName GetTrackName() const override { return PropertyName; }

 private:
  FName PropertyName;
  FString PropertyPath;
};
