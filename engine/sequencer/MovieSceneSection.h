#pragma once
// UMovieSceneSection: a stretch of a track, over a range of tick frames.

#include "engine/object/Object.h"
#include "engine/sequencer/FrameRate.h"

class UMovieSceneSection : public UObject {
  KELVO_CLASS(UMovieSceneSection, UObject)

 public:
  // A new section covers all time.
  const TRange<FFrameNumber>& GetRange() const noexcept { return SectionRange; }
  void SetRange(const TRange<FFrameNumber>& range) { SectionRange = range; }

  // Whether the section may be edited now; a locked one refuses.
  bool TryModify() const noexcept { return !bIsLocked; }
  bool IsLocked() const noexcept { return bIsLocked; }
  void SetIsLocked(bool bLocked) noexcept { bIsLocked = bLocked; }

 private:
  TRange<FFrameNumber> SectionRange = TRange<FFrameNumber>::All();
  bool bIsLocked = false;
};
