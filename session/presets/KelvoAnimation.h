#pragma once
// UKelvoAnimation: a camera animation, one keyframed curve per camera
// parameter, with a playback clock the content advances each frame. Key times
// are seconds.

#include <array>
#include <vector>

#include "engine/delegates/Delegates.h"
#include "engine/sequencer/RichCurve.h"
#include "session/presets/CameraCurve.h"
#include "session/presets/KelvoPresetBase.h"

class ULevelSequence;

using FOnAnimationPlayingChanged = TDynamicMulticastDelegate<bool>;
using FOnAnimationCurrentTimeChanged = TDynamicMulticastDelegate<float>;
using FOnAnimationLengthChanged = TDynamicMulticastDelegate<float>;
using FOnAnimationKeyframesChanged = TDynamicMulticastDelegate<>;

class UKelvoAnimation : public UKelvoPresetBase {
  KELVO_CLASS(UKelvoAnimation, UKelvoPresetBase)

 public:
  // Two key times closer than this are the same key.
  static constexpr float KeyTimeTolerance = 0.0001f;

  static void RegisterFunctions(UClass& Class);

  // Playback.
  void AdvanceTime(float DeltaTime);
  void SetCurrentTime(float Time);
  float GetCurrentTime() const { return CurrentTime; }
  float GetLength() const { return Length; }
  void SetPlaying(bool bPlaying);
  bool IsPlaying() const { return bPlaying; }
  void JumpToNextKey();
  void JumpToPrevKey();
  // Every curve at the current time; empty while the Yaw curve has no keys.
  std::vector<float> GetValues() const;

  // Key editing. Values beyond the twelfth are ignored; a shorter array only
  // touches the leading curves.
  void CreateKeyframe(const std::vector<float>& Values, bool bUseSmartOrigin, bool bUseAutoFocus);
  void UpdateKeyFrame(bool bStartFrame, const std::vector<float>& Values, bool bUseSmartOrigin, bool bUseAutoFocus);
  void DeleteKeyframe();
  void MoveKeyframe(float OldTime, float NewTime);

  bool IsLinear() const { return bLinear; }
  void SetLinear(bool bLinearNew);
  bool IsSmartOrigin() const { return bSmartOrigin; }
  void SetSmartOrigin(bool bNewSmartOrigin) { bSmartOrigin = bNewSmartOrigin; }
  bool IsAutoFocus() const { return bAutoFocus; }
  void SetAutoFocus(bool bNewAutoFocus) { bAutoFocus = bNewAutoFocus; }

  // A level sequence in the animation's world that drives player 0's pawn
  // through its CurrentCameraSettings. A still holds the first values over a
  // one-frame playback range. Null without a world or a player pawn.
  ULevelSequence* GenerateLevelSequence(const FString& InSequenceName, bool bMovie);

  // Length = the latest key time over all curves; tells OnLengthChanged when it moves.
  void ComputeLength();

  void Save(USerializer* Serializer) override;
  // Keys are read sorted by time; tangents are recomputed, not read.
  void Load(const USerializer* Serializer) override;

  // The curves, for native code that fills or inspects an animation directly.
  const FRichCurve& GetCurve(ECameraCurve Curve) const { return Curves[static_cast<std::size_t>(Curve)]; }
  FRichCurve& GetCurve(ECameraCurve Curve) { return Curves[static_cast<std::size_t>(Curve)]; }

  bool bLoop = true;
  // Keys interpolate linearly; false: cubic with automatic tangents.
  bool bLinear = true;
  FOnAnimationPlayingChanged OnPlayingChanged;
  // For the content; native code does not broadcast it.
  FOnAnimationCurrentTimeChanged OnCurrentTimeChanged;
  FOnAnimationLengthChanged OnLengthChanged;
  FOnAnimationKeyframesChanged OnKeyframesChanged;

 private:
  ERichCurveInterpMode KeyInterpMode() const { return bLinear ? RCIM_Linear : RCIM_Cubic; }

  std::array<FRichCurve, NumCameraCurves> Curves;
  bool bPlaying = false;
  // The camera's flags recorded with the keys; render jobs take them along.
  bool bSmartOrigin = false;
  bool bAutoFocus = false;
  // Seconds, never negative; may lie beyond Length.
  float CurrentTime = 0;
  float Length = 0;
};
