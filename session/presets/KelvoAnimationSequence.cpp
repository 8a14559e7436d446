// Turns an animation into a level sequence that drives player 0's pawn: one
// float track per keyed curve on the pawn's CurrentCameraSettings, and a
// camera cut to the pawn over the whole animation.

#include "engine/core/String.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/World.h"
#include "engine/sequencer/LevelSequence.h"
#include "engine/sequencer/MovieSceneFloatTrack.h"
#include "session/presets/KelvoAnimation.h"

namespace {

using FFrameRange = TRange<FFrameNumber>;

// Display frames [First, End) as tick frames.
FFrameRange DisplayFramesToTicks(const UMovieScene& MovieScene, int32 First, int32 End) {
  // The start rounds down and the end rounds up, so the ticks cover the display frames completely.
  // At 30 frames and 24000 ticks a second, frames 10 to 11 become ticks 8000 to 8800.
  const FFrameRate Display = MovieScene.GetDisplayRate();
  const FFrameRate Ticks = MovieScene.GetTickResolution();
  return FFrameRange(ConvertFrameTime(FFrameTime(First), Display, Ticks).FloorToFrame(),
                     ConvertFrameTime(FFrameTime(End), Display, Ticks).CeilToFrame());
}

// "CurrentCameraSettings.Yaw"; the target curves drive the location's axes.
FString PropertyNameOf(int32 CurveIndex) {
  // The result must match a field of FCameraSettings, as the caller appends it to the settings
  // path. TargetX becomes Location.X through its last letter; FocalLength passes unchanged.
  const FString CurveName = GetCameraCurveName(CurveIndex);
  if (kelvo::str::StartsWithIgnoreCase(CurveName, "Target"))
    return "Location." + CurveName.substr(CurveName.size() - 1);
  return CurveName;
}

FMovieSceneFloatValue ChannelValueOf(const FRichCurveKey& Key, bool bMovie) {
  FMovieSceneFloatValue Value(Key.Value);
  // A still holds each value; a movie keeps the animation's interpolation.
  Value.InterpMode = bMovie ? Key.InterpMode : RCIM_Constant;
  Value.TangentMode = bMovie ? Key.TangentMode : RCTM_None;
  Value.Tangent.ArriveTangent = 0;
  Value.Tangent.LeaveTangent = 0;
  Value.Tangent.ArriveTangentWeight = Key.ArriveTangentWeight;
  Value.Tangent.LeaveTangentWeight = Key.LeaveTangentWeight;
  Value.Tangent.TangentWeightMode = Key.TangentWeightMode;
  return Value;
}

}  // namespace

// Builds the sequence in the world, binds the pawn, adds a track per keyed curve while collecting
// their common range, and finally sets playback and the camera cut from that range.
ULevelSequence* UKelvoAnimation::GenerateLevelSequence(const FString& InSequenceName, bool bMovie) {
  UWorld* World = GetWorld();
  if (!World) return nullptr;

  const FName SequenceName =
      FUObjectArray::Get().MakeUniqueName(ULevelSequence::StaticClass(), FName(InSequenceName), GetTransientPackage());
  ULevelSequence* Sequence = NewObject<ULevelSequence>(World, SequenceName);
  if (!Sequence) return nullptr;
  Sequence->Initialize();
  UMovieScene* MovieScene = Sequence->GetMovieScene();
  if (!MovieScene) return nullptr;

  APawn* Pawn = UGameplayStatics::GetPlayerPawn(World, 0);
  if (!Pawn) return nullptr;
  // This identifier ties together the bound pawn, its float tracks and the camera cut, so all
  // three must use the same one.
  const FGuid PawnBinding = MovieScene->AddPossessable(Pawn->GetName(), APawn::StaticClass());
  Sequence->BindPossessableObject(PawnBinding, *Pawn, World);

  const FFrameRate TickResolution = MovieScene->GetTickResolution();
  // Curves keyed only at time 0 still need a stretch of time to hold their value.
  const FFrameRange DefaultRange = DisplayFramesToTicks(*MovieScene, 0, 30);
  // Starts empty and grows by hull with each section, ending as the span from the earliest to the
  // latest key.
  FFrameRange AllRange = FFrameRange::Empty();

  for (int32 Index = 0; Index < NumCameraCurves; ++Index) {
    const FRichCurve& Curve = Curves[static_cast<std::size_t>(Index)];
    // No track is made for an unkeyed curve, so the sequence leaves that setting of the pawn
    // alone.
    if (Curve.GetNumKeys() == 0) continue;

    const FString PropertyName = PropertyNameOf(Index);
    auto* Track = MovieScene->AddTrack<UMovieSceneFloatTrack>(PawnBinding);
    if (!Track) continue;
    Track->SetPropertyNameAndPath(FName(PropertyName), "CurrentCameraSettings." + PropertyName);
    auto* Section = Cast<UMovieSceneFloatSection>(Track->CreateNewSection());
    if (!Section) continue;
    Track->AddSection(*Section);
    // Open to all time while keys go in; narrowed to the span of the keys below.
    Section->SetRange(FFrameRange::All());
    if (!Section->TryModify()) continue;

    FFrameRange KeyRange = FFrameRange::Empty();
    for (const FRichCurveKey& Key : Curve.GetConstRefOfKeys()) {
      // Key times are seconds and are rounded to the nearest tick.
      const FFrameNumber Frame = TickResolution.AsFrameTime(Key.Time).RoundToFrame();
      Section->GetChannel().AddKey(Frame, ChannelValueOf(Key, bMovie));
      KeyRange = FFrameRange::Hull(KeyRange, FFrameRange(Frame));
    }
    // The curve has at least one key, so the range has an upper bound to read. A bound of 0 means
    // that no key lies later than the start.
    if (KeyRange.GetUpperBoundValue() == FFrameNumber(0)) KeyRange = DefaultRange;
    Section->SetRange(KeyRange);
    AllRange = FFrameRange::Hull(AllRange, KeyRange);
  }

  // A still plays display frame 10 alone, which lies inside the 30-frame stretch given to curves
  // keyed only at time 0.
  MovieScene->SetPlaybackRange(bMovie ? AllRange : DisplayFramesToTicks(*MovieScene, 10, 11));

  UMovieSceneCameraCutTrack* CameraCuts = MovieScene->AddCameraCutTrack();
  // One display frame before zero, used only to create the cut; its range is then replaced by that
  // of the keys.
  const FFrameNumber CutStart =
      ConvertFrameTime(FFrameTime(-1), MovieScene->GetDisplayRate(), TickResolution).RoundToFrame();
  if (UMovieSceneCameraCutSection* Cut = CameraCuts->AddNewCameraCut(FMovieSceneObjectBindingID(PawnBinding), CutStart))
    Cut->SetRange(AllRange);
  return Sequence;
}
