#pragma once
// UCameraComponent: a point of view. It looks along its forward (X) axis with
// a horizontal field of view in degrees (or an orthographic width), and
// carries the post-process settings the renderer blends in.

#include <vector>

#include "engine/framework/SceneComponent.h"

enum class ECameraProjectionMode : uint8 { Perspective, Orthographic };

class UObject;

// A post-process material (or other blendable) and how much of it applies.
struct FWeightedBlendable {
  float Weight = 1.0f;
  UObject* Object = nullptr;
};
struct FWeightedBlendables {
  std::vector<FWeightedBlendable> Array;
};

// Only what the renderer reads; a setting counts where its override flag is set.
struct FPostProcessSettings {
  bool bOverride_AutoExposureBias = false;
  // Exposure compensation in stops.
  float AutoExposureBias = 0.0f;
  bool bOverride_BloomIntensity = false;
  float BloomIntensity = 0.675f;
  // Lens effects the look-dev panel edits; the renderers draw them over the resolved image.
  bool bOverride_SceneFringeIntensity = false;
  float SceneFringeIntensity = 0.0f;
  bool bOverride_LensFlareIntensity = false;
  float LensFlareIntensity = 1.0f;
  bool bOverride_VignetteIntensity = false;
  float VignetteIntensity = 0.4f;
  // Post-process materials; the CPU renderers do not draw them.
  FWeightedBlendables WeightedBlendables;
};

// What a camera hands to the renderer for one frame.
struct FMinimalViewInfo {
  FVector Location;
  FRotator Rotation;
  // Horizontal, in degrees.
  float FOV = 90.0f;
  float OrthoWidth = 512.0f;
  // Width over height.
  float AspectRatio = 1.777778f;
  bool bConstrainAspectRatio = false;
  ECameraProjectionMode ProjectionMode = ECameraProjectionMode::Perspective;
  // The lens of a cine camera; a plain camera is a pinhole (all 0). Focal
  // length in millimetres, aperture as an f-stop, focus distance in world
  // units; an aperture or focus distance of 0 draws no depth of field.
  float FocalLength = 0.0f;
  float Aperture = 0.0f;
  float FocusDistance = 0.0f;
  float PostProcessBlendWeight = 0.0f;
  FPostProcessSettings PostProcessSettings;
};

class UCameraComponent : public USceneComponent {
  KELVO_CLASS(UCameraComponent, USceneComponent)

 public:
  // Horizontal, in degrees (perspective only).
  float FieldOfView = 90.0f;
  // Width of the view in world units (orthographic only).
  float OrthoWidth = 512.0f;
  // Width over height.
  float AspectRatio = 1.777778f;
  // Whether the view is letterboxed to AspectRatio instead of filling the viewport.
  bool bConstrainAspectRatio = false;
  ECameraProjectionMode ProjectionMode = ECameraProjectionMode::Perspective;
  // 0 ignores PostProcessSettings, 1 applies them fully.
  float PostProcessBlendWeight = 1.0f;
  FPostProcessSettings PostProcessSettings;

  virtual void SetFieldOfView(float InFieldOfView) { FieldOfView = InFieldOfView; }
  void SetOrthoWidth(float InOrthoWidth) { OrthoWidth = InOrthoWidth; }
  void SetAspectRatio(float InAspectRatio) { AspectRatio = InAspectRatio; }
  void SetConstraintAspectRatio(bool bInConstrainAspectRatio) { bConstrainAspectRatio = bInConstrainAspectRatio; }
  void SetProjectionMode(ECameraProjectionMode InProjectionMode) { ProjectionMode = InProjectionMode; }
  void SetPostProcessBlendWeight(float InBlendWeight) { PostProcessBlendWeight = InBlendWeight; }

  // The view from where the component stands now.
  virtual void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView);
};
