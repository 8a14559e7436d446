/*
 * Turns a glTF animation into key tracks per bone and samples them at a given time. LoadAsset
 * checks each channel it uses and gathers the keys in a local list, which replaces Tracks only
 * once the whole animation has passed, so a refused load leaves the old tracks alone. EvaluateBone
 * finds a track by name and hands each keyed part to Sample, which picks the two keys around the
 * time and blends them with Lerp or Slerp.
 */
#include "engine/animation/AnimSequence.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/GltfSkinSource.h"
#include "engine/core/Log.h"
#include "engine/gltf/Accessor.h"

KELVO_IMPLEMENT_CLASS(UAnimSequence, "AnimSequence", "/Script/Engine")

namespace {

using namespace kelvo::gltf;

FVector Lerp(const FVector& A, const FVector& B, double T) { return A + (B - A) * T; }

FQuat Slerp(const FQuat& A, FQuat B, double T) {
  // A quaternion and its negative are the same rotation, so B may be flipped when this dot product
  // is negative.
  double Cos = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
  if (Cos < 0) {  // the shorter way round
    B = FQuat(-B.X, -B.Y, -B.Z, -B.W);
    Cos = -Cos;
  }
  double WA = 1 - T, WB = T;
  // Close to 1 the angle's sine nears zero and the division below would blow up, so nearly equal
  // rotations keep the linear weights; the final normalising restores unit length.
  if (Cos < 0.9995) {
    const double Angle = std::acos(Cos);
    const double Sin = std::sin(Angle);
    WA = std::sin((1 - T) * Angle) / Sin;
    WB = std::sin(T * Angle) / Sin;
  }
  return FQuat(WA * A.X + WB * B.X, WA * A.Y + WB * B.Y, WA * A.Z + WB * B.Z, WA * A.W + WB * B.W).GetNormalized();
}

// Keys must not be empty, since front() and back() are read at once; EvaluateBone checks IsEmpty
// first.
template <class T, class F>
T Sample(const TAnimKeys<T>& Keys, float Time, EAnimInterpolation Interpolation, F&& Blend) {
  if (Time <= Keys.Times.front()) return Keys.Values.front();
  if (Time >= Keys.Times.back()) return Keys.Values.back();
  // The first key later than Time. The two returns above keep Next between 1 and the last index,
  // so Prev exists. With times 0, 1 and 3, Time 1.5 gives Next 2, Prev 1 and Alpha 0.5 / 2 = 0.25.
  const std::size_t Next =
      static_cast<std::size_t>(std::upper_bound(Keys.Times.begin(), Keys.Times.end(), Time) - Keys.Times.begin());
  const std::size_t Prev = Next - 1;
  if (Interpolation == EAnimInterpolation::Step) return Keys.Values[Prev];
  const double Span = double(Keys.Times[Next]) - double(Keys.Times[Prev]);
  const double Alpha = Span > 0 ? (double(Time) - double(Keys.Times[Prev])) / Span : 0.0;
  return Blend(Keys.Values[Prev], Keys.Values[Next], Alpha);
}

}  // namespace

const FBoneAnimationTrack* UAnimSequence::FindTrack(const FName& BoneName) const {
  for (const FBoneAnimationTrack& Track : Tracks)
    if (Track.BoneName == BoneName) return &Track;
  return nullptr;
}

FTransform UAnimSequence::EvaluateBone(const FName& BoneName, float Time, const FTransform& RefPose) const {
  const FBoneAnimationTrack* Track = FindTrack(BoneName);
  if (!Track) return RefPose;
  FTransform Pose = RefPose;
  if (!Track->Translations.IsEmpty())
    Pose.SetTranslation(Sample(Track->Translations, Time, Track->Interpolation,
                               [](const FVector& A, const FVector& B, double T) { return Lerp(A, B, T); }));
  if (!Track->Rotations.IsEmpty())
    Pose.SetRotation(Sample(Track->Rotations, Time, Track->Interpolation,
                            [](const FQuat& A, const FQuat& B, double T) { return Slerp(A, B, T); }));
  if (!Track->Scales.IsEmpty())
    Pose.SetScale3D(Sample(Track->Scales, Time, Track->Interpolation,
                           [](const FVector& A, const FVector& B, double T) { return Lerp(A, B, T); }));
  return Pose;
}

bool UAnimSequence::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  kelvo::TExpected<FDocument> Loaded = kelvo::animation::LoadSkinSource(Json, Context);
  const auto Refuse = [&](const FString& Why) {
    KELVO_LOG(LogAnimation, Warning, "Animation %s: %s", Context.Filename.c_str(), Why.c_str());
    return false;
  };
  if (!Loaded) return Refuse(Loaded.Error().Message);
  const FDocument& Doc = Loaded.Value();
  const int32 Index = kelvo::animation::ChooseItem(Json, "Animation", Doc.Animations.size(),
                                                   [&](std::size_t I) { return Doc.Animations[I].Name; });
  if (Index < 0) return Refuse("no such animation");
  const FAnimation& Animation = Doc.Animations[static_cast<std::size_t>(Index)];

  std::vector<FBoneAnimationTrack> NewTracks;
  float Length = 0;
  for (const FAnimationChannel& Channel : Animation.Channels) {
    // Channels that move no bone are skipped, not refused; if nothing else is left, the empty
    // track list is refused at the end.
    if (Channel.Node < 0 || Channel.Path == EAnimationPath::Weights || Channel.Path == EAnimationPath::Other) continue;
    const FAnimationSampler& Sampler = Animation.Samplers[static_cast<std::size_t>(Channel.Sampler)];
    TGltfResult<std::vector<float>> Times = ReadAccessorFloats(Doc, Sampler.Input);
    TGltfResult<std::vector<float>> Values = ReadAccessorFloats(Doc, Sampler.Output);
    if (!Times || !Values) return Refuse(!Times ? Times.Error() : Values.Error());
    const std::vector<float>& T = Times.Value();
    if (T.empty()) return Refuse("an animation sampler has no keys");
    // Strictly increasing times are what the binary search in Sample needs.
    for (std::size_t K = 0; K < T.size(); ++K)
      if (!std::isfinite(T[K]) || T[K] < 0 || (K > 0 && T[K] <= T[K - 1])) return Refuse("key times do not increase");
    const std::size_t Width = Channel.Path == EAnimationPath::Rotation ? 4 : 3;
    const std::size_t PerKey = Sampler.Interpolation == EInterpolation::CubicSpline ? 3 : 1;
    // Keeps the indexing in At within bounds: 5 cubic-spline rotation keys need 5 * 4 * 3 = 60
    // floats.
    if (Values.Value().size() != T.size() * Width * PerKey) return Refuse("key values do not match their times");
    for (const float V : Values.Value())
      if (!std::isfinite(V)) return Refuse("a key value is not a number");

    const FName Bone(kelvo::animation::JointName(Doc, Channel.Node));
    auto Found = std::find_if(NewTracks.begin(), NewTracks.end(),
                              [&](const FBoneAnimationTrack& Track) { return Track.BoneName == Bone; });
    if (Found == NewTracks.end()) {
      NewTracks.push_back(FBoneAnimationTrack{Bone});
      // push_back may move the tracks and invalidate Found, so it is taken afresh.
      Found = NewTracks.end() - 1;
    }
    if (Sampler.Interpolation == EInterpolation::Step) Found->Interpolation = EAnimInterpolation::Step;
    // A cubic-spline key is (in-tangent, value, out-tangent): keep the value.
    const auto At = [&](std::size_t Key, std::size_t C) {
      return double(Values.Value()[(Key * PerKey + (PerKey == 3 ? 1 : 0)) * Width + C]);
    };
    for (std::size_t K = 0; K < T.size(); ++K) {
      if (Channel.Path == EAnimationPath::Rotation) {
        Found->Rotations.Times.push_back(T[K]);
        // Normalised here because Sample returns a key as stored, without Slerp, at both ends and
        // for Step.
        Found->Rotations.Values.push_back(FQuat(At(K, 0), At(K, 1), At(K, 2), At(K, 3)).GetNormalized());
      } else {
        TAnimKeys<FVector>& Keys = Channel.Path == EAnimationPath::Translation ? Found->Translations : Found->Scales;
        Keys.Times.push_back(T[K]);
        Keys.Values.emplace_back(At(K, 0), At(K, 1), At(K, 2));
      }
    }
    // The latest key of any used channel sets the length; bones whose keys end sooner hold their
    // last value.
    Length = std::max(Length, T.back());
  }
  if (NewTracks.empty()) return Refuse("the animation moves no node");
  Tracks = std::move(NewTracks);
  SequenceLength = Length;
  return true;
}
