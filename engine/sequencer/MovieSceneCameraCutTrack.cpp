/*
 * Finds which camera views the sequence at a given time. A cut added here runs from its start with
 * no end, so ranges overlap and a later cut takes over simply by starting later; the lookup
 * therefore compares starts among the cuts that hold the time.
 */
#include "engine/sequencer/MovieSceneCameraCutTrack.h"

KELVO_IMPLEMENT_CLASS(UMovieSceneCameraCutSection, "MovieSceneCameraCutSection", "/Script/MovieSceneTracks")
KELVO_IMPLEMENT_CLASS(UMovieSceneCameraCutTrack, "MovieSceneCameraCutTrack", "/Script/MovieSceneTracks")

namespace {

// Whether cut `a` starts after cut `b`; an open start is the earliest.
bool StartsAfter(const UMovieSceneSection& a, const UMovieSceneSection& b) {
  const auto& lowerA = a.GetRange().GetLowerBound();
  const auto& lowerB = b.GetRange().GetLowerBound();
  // Tested first so that two open starts count as equal, neither after the other.
  if (lowerA.IsOpen()) return false;
  if (lowerB.IsOpen()) return true;
  return kelvo::sequencer::DiscreteInclusiveLower(a.GetRange()) >
         kelvo::sequencer::DiscreteInclusiveLower(b.GetRange());
}

}  // namespace

UMovieSceneSection* UMovieSceneCameraCutTrack::CreateNewSection() {
  return NewObject<UMovieSceneCameraCutSection>(this);
}

UMovieSceneCameraCutSection* UMovieSceneCameraCutTrack::AddNewCameraCut(
    const FMovieSceneObjectBindingID& cameraBindingID, FFrameNumber startTime) {
  auto* cut = NewObject<UMovieSceneCameraCutSection>(this);
  cut->SetCameraBindingID(cameraBindingID);
  cut->SetRange(TRange<FFrameNumber>::AtLeast(startTime));
  // The track keeps only a weak pointer, so adding the cut does not keep it alive.
  AddSection(*cut);
  return cut;
}

UMovieSceneCameraCutSection* UMovieSceneCameraCutTrack::FindCutAt(FFrameTime time) const {
  UMovieSceneCameraCutSection* current = nullptr;
  for (UMovieSceneSection* section : GetAllSections()) {
    auto* cut = Cast<UMovieSceneCameraCutSection>(section);
    if (!cut || !kelvo::sequencer::RangeContainsTime(cut->GetRange(), time)) continue;
    // Equal starts also replace the current cut. With cuts from 0 and 48, time 50 lies in both and
    // the one from 48 wins.
    if (!current || !StartsAfter(*current, *cut)) current = cut;
  }
  return current;
}
