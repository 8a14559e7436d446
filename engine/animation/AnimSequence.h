#pragma once
// An animation: per bone, keyed translations, rotations and scales over the
// sequence's length. Read from a glTF animation, in the file's own space;
// tracks are named as the skeletal mesh names its bones (the joint's node).
// Asset JSON: {"Class": "AnimSequence", "Source": "Fox.glb", "Animation": "Walk" or 0}
// (the first animation when "Animation" is absent).

#include <vector>

#include "engine/core/Name.h"
#include "engine/core/Transform.h"
#include "engine/framework/JsonAsset.h"
#include "engine/object/Object.h"

enum class EAnimInterpolation : uint8 { Linear, Step };

template <class T>
struct TAnimKeys {
  std::vector<float> Times;  // seconds, increasing
  std::vector<T> Values;
  bool IsEmpty() const { return Times.empty(); }
};

struct FBoneAnimationTrack {
  FName BoneName;
  EAnimInterpolation Interpolation = EAnimInterpolation::Linear;
  TAnimKeys<FVector> Translations;
  TAnimKeys<FQuat> Rotations;
  TAnimKeys<FVector> Scales;
};

class UAnimSequence : public UObject, public IJsonAsset {
  KELVO_CLASS(UAnimSequence, UObject)

 public:
  // Refuses a source without that animation or with keys that do not match
  // their times. Cubic-spline keys keep their values and play linearly.
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;

  float GetPlayLength() const { return SequenceLength; }
  const FBoneAnimationTrack* FindTrack(const FName& BoneName) const;
  // The bone's pose at Time (clamped to the keys); what the track does not key
  // comes from RefPose.
  FTransform EvaluateBone(const FName& BoneName, float Time, const FTransform& RefPose) const;

  float SequenceLength = 0;
  std::vector<FBoneAnimationTrack> Tracks;
};
