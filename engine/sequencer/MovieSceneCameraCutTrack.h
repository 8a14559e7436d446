#pragma once
// The camera-cut track: each section says which bound object views the
// sequence over its range.

#include "engine/sequencer/MovieSceneObjectBindingID.h"
#include "engine/sequencer/MovieSceneTrack.h"

class UMovieSceneCameraCutSection : public UMovieSceneSection {
  KELVO_CLASS(UMovieSceneCameraCutSection, UMovieSceneSection)

 public:
  const FMovieSceneObjectBindingID& GetCameraBindingID() const noexcept { return CameraBindingID; }
  void SetCameraBindingID(const FMovieSceneObjectBindingID& bindingID) { CameraBindingID = bindingID; }

 private:
  FMovieSceneObjectBindingID CameraBindingID;
};

class UMovieSceneCameraCutTrack : public UMovieSceneTrack {
  KELVO_CLASS(UMovieSceneCameraCutTrack, UMovieSceneTrack)

 public:
  // A UMovieSceneCameraCutSection.
  UMovieSceneSection* CreateNewSection() override;
  // Adds a cut to `cameraBindingID` from `startTime` on (no end).
  UMovieSceneCameraCutSection* AddNewCameraCut(const FMovieSceneObjectBindingID& cameraBindingID,
                                               FFrameNumber startTime);
  // The cut in force at `time`: of the cuts whose range holds it, the one that
  // starts last (the later added of equal starts). Null when none holds it.
  UMovieSceneCameraCutSection* FindCutAt(FFrameTime time) const;
};
