/*
 * Turns a scene and a time into plain values without changing the scene or its objects. It walks
 * the bindings and their tracks, asks each float track for one value, then asks the camera-cut
 * track for the cut in force. Tracks of other kinds on a binding are passed over.
 */
#include "engine/sequencer/MovieSceneEvaluation.h"

#include "engine/sequencer/MovieScene.h"
#include "engine/sequencer/MovieSceneFloatTrack.h"

namespace kelvo::sequencer {

namespace {

TOptional<float> EvaluateFloatTrack(const UMovieSceneFloatTrack& track, FFrameTime tickTime) {
  TOptional<float> value;
  for (const UMovieSceneSection* section : track.GetAllSections()) {
    const auto* floatSection = Cast<UMovieSceneFloatSection>(section);
    if (!floatSection || !RangeContainsTime(floatSection->GetRange(), tickTime)) continue;
    // A channel with neither keys nor a default gives nothing here, so an earlier section's value
    // stands.
    if (const TOptional<float> v = floatSection->GetChannel().Evaluate(tickTime)) value = v;
  }
  return value;
}

}  // namespace

FMovieSceneEvaluation EvaluateMovieScene(const UMovieScene& movieScene, FFrameTime tickTime) {
  FMovieSceneEvaluation result;
  for (const FMovieSceneBinding& binding : movieScene.GetBindings()) {
    for (const UMovieSceneTrack* track : binding.GetTracks()) {
      const auto* floatTrack = Cast<UMovieSceneFloatTrack>(track);
      if (!floatTrack) continue;
      // A track without a value gets no entry, which keeps "not driven" apart from a driven value
      // of 0.
      if (const TOptional<float> value = EvaluateFloatTrack(*floatTrack, tickTime)) {
        result.FloatProperties.push_back(
            {binding.GetObjectGuid(), floatTrack->GetPropertyName(), floatTrack->GetPropertyPath(), *value});
      }
    }
  }
  if (const UMovieSceneCameraCutTrack* cuts = movieScene.GetCameraCutTrack()) {
    if (const UMovieSceneCameraCutSection* cut = cuts->FindCutAt(tickTime))
      result.CameraBinding = cut->GetCameraBindingID();
  }
  return result;
}

FMovieSceneEvaluation EvaluateMovieSceneAtDisplayTime(const UMovieScene& movieScene, FFrameTime displayTime) {
  // At the default rates one display frame is 24000 / 30 = 800 ticks, so display frame 10 is
  // evaluated at tick 8000.
  return EvaluateMovieScene(movieScene,
                            ConvertFrameTime(displayTime, movieScene.GetDisplayRate(), movieScene.GetTickResolution()));
}

}  // namespace kelvo::sequencer
