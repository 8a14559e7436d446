#pragma once
// Light components. Every light shines along its forward (X) axis where it
// has a direction; local lights (point, spot, rect) also have a reach.

#include "engine/core/Math.h"
#include "engine/framework/SceneComponent.h"

enum class ELightUnits : uint8 { Unitless, Candelas, Lumens };

class ULightComponentBase : public USceneComponent {
  KELVO_CLASS(ULightComponentBase, USceneComponent)

 public:
  ULightComponentBase();

  float Intensity = 3.1415927f;
  FLinearColor LightColor{1, 1, 1, 1};
  // Whether the light lights anything at all.
  bool bAffectsWorld = true;
  bool CastShadows = true;

  void SetIntensity(float NewIntensity) { Intensity = NewIntensity; }
  void SetLightColor(const FLinearColor& NewLightColor) { LightColor = NewLightColor; }
  FLinearColor GetLightColor() const { return LightColor; }
  void SetCastShadows(bool bNewValue) { CastShadows = bNewValue; }
  void SetAffectsWorld(bool bNewValue) { bAffectsWorld = bNewValue; }
};

class ULightComponent : public ULightComponentBase {
  KELVO_CLASS(ULightComponent, ULightComponentBase)

 public:
  // The way the light shines: the component's forward axis.
  FVector GetDirection() const { return GetForwardVector(); }
};

class ULocalLightComponent : public ULightComponent {
  KELVO_CLASS(ULocalLightComponent, ULightComponent)

 public:
  ELightUnits IntensityUnits = ELightUnits::Unitless;
  // Beyond this distance the light has no effect.
  float AttenuationRadius = 1000.0f;

  void SetIntensityUnits(ELightUnits NewIntensityUnits) { IntensityUnits = NewIntensityUnits; }
  void SetAttenuationRadius(float NewRadius) { AttenuationRadius = NewRadius; }
};

class UPointLightComponent : public ULocalLightComponent {
  KELVO_CLASS(UPointLightComponent, ULocalLightComponent)

 public:
  UPointLightComponent();

  // Radius of the light's sphere: larger is softer shadows and wider highlights.
  float SourceRadius = 0.0f;
  // Extra softening of the light's edge.
  float SoftSourceRadius = 0.0f;
  // Stretches the sphere into a capsule along the forward axis.
  float SourceLength = 0.0f;
  bool bUseInverseSquaredFalloff = true;

  void SetSourceRadius(float NewValue) { SourceRadius = NewValue; }
  void SetSoftSourceRadius(float NewValue) { SoftSourceRadius = NewValue; }
  void SetSourceLength(float NewValue) { SourceLength = NewValue; }
};

class USpotLightComponent : public UPointLightComponent {
  KELVO_CLASS(USpotLightComponent, UPointLightComponent)

 public:
  // Half angles of the cone in degrees: full light inside the inner, none
  // outside the outer.
  float InnerConeAngle = 0.0f;
  float OuterConeAngle = 44.0f;

  void SetInnerConeAngle(float NewInnerConeAngle) { InnerConeAngle = NewInnerConeAngle; }
  void SetOuterConeAngle(float NewOuterConeAngle) { OuterConeAngle = NewOuterConeAngle; }
  // The angles as the light uses them: inner within 0 … 89, outer within inner … 89.
  float GetClampedInnerConeAngle() const;
  float GetClampedOuterConeAngle() const;
};

class URectLightComponent : public ULocalLightComponent {
  KELVO_CLASS(URectLightComponent, ULocalLightComponent)

 public:
  // Size of the emitting rectangle, across the forward axis.
  float SourceWidth = 64.0f;
  float SourceHeight = 64.0f;
  // Angle of the barn doors in degrees (90 is fully open) and their length.
  float BarnDoorAngle = 88.0f;
  float BarnDoorLength = 20.0f;

  void SetSourceWidth(float NewValue) { SourceWidth = NewValue; }
  void SetSourceHeight(float NewValue) { SourceHeight = NewValue; }
  void SetBarnDoorAngle(float NewValue) { BarnDoorAngle = NewValue; }
  void SetBarnDoorLength(float NewValue) { BarnDoorLength = NewValue; }
};

// A light from infinitely far away, like the sun; intensity in lux.
class UDirectionalLightComponent : public ULightComponent {
  KELVO_CLASS(UDirectionalLightComponent, ULightComponent)

 public:
  UDirectionalLightComponent();

  // Apparent size of the source in degrees; softens shadows.
  float LightSourceAngle = 0.5357f;

  void SetLightSourceAngle(float NewValue) { LightSourceAngle = NewValue; }
};

enum class ESkyLightSourceType : uint8 { CapturedScene, SpecifiedCubemap };

class UTextureCube;

// Light from the surroundings as a whole.
class USkyLightComponent : public ULightComponentBase {
  KELVO_CLASS(USkyLightComponent, ULightComponentBase)

 public:
  USkyLightComponent();

  ESkyLightSourceType SourceType = ESkyLightSourceType::CapturedScene;
  // Whether light from below the horizon is dropped.
  bool bLowerHemisphereIsBlack = true;
  // The environment when SourceType is SpecifiedCubemap, turned about the up axis by SourceCubemapAngle degrees.
  UTextureCube* Cubemap = nullptr;
  float SourceCubemapAngle = 0.0f;

  void SetCubemap(UTextureCube* NewCubemap) { Cubemap = NewCubemap; }
  void SetSourceCubemapAngle(float NewAngle) { SourceCubemapAngle = NewAngle; }
};
