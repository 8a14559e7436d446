#pragma once
// Float property tracks: each section holds one float channel that drives the
// track's property over the section's range.

#include "engine/sequencer/MovieSceneFloatChannel.h"
#include "engine/sequencer/MovieSceneTrack.h"

class UMovieSceneFloatSection : public UMovieSceneSection {
  KELVO_CLASS(UMovieSceneFloatSection, UMovieSceneSection)

 public:
  FMovieSceneFloatChannel& GetChannel() noexcept { return FloatCurve; }
  const FMovieSceneFloatChannel& GetChannel() const noexcept { return FloatCurve; }

 private:
  FMovieSceneFloatChannel FloatCurve;
};

class UMovieSceneFloatTrack : public UMovieScenePropertyTrack {
  KELVO_CLASS(UMovieSceneFloatTrack, UMovieScenePropertyTrack)

 public:
  // A UMovieSceneFloatSection.
  UMovieSceneSection* CreateNewSection() override;
};
