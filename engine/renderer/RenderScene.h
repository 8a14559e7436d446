#pragma once
// What the CPU renderers draw: a self-contained snapshot of a world for one
// frame. Everything is in world space and in the engine's units (centimetres,
// Z up, X forward, left-handed), so the rasteriser and the path tracer draw
// the same thing from the same data.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Types.h"
#include "engine/image/Material.h"
#include "engine/renderer/RenderMath.h"
#include "engine/renderer/postprocess/PostProcessSettings.h"

class UTexture2D;

namespace kelvo::renderer {

// Texture-coordinate transform of one material texture: uv' = R(Rotation) * (uv * Scale) + Offset.
struct FTextureTransform {
  FVec2f Offset{0.0f, 0.0f};
  FVec2f Scale{1.0f, 1.0f};
  float Rotation = 0.0f;  // radians
};

// A texture as the materials sample it. The texture's CPU mips (8-bit BGRA)
// are read in place; the texture must outlive the frame.
struct FTextureBinding {
  const UTexture2D* Texture = nullptr;
  FTextureTransform Transform;
  explicit operator bool() const noexcept { return Texture != nullptr; }
};

enum class EShadingModel : uint8 { DefaultLit, Unlit, SpecularGlossiness };

// The resolved parameters of one material (parent defaults with the
// instance's overrides applied).
struct FRenderMaterial {
  EBlendMode BlendMode = EBlendMode::BLEND_Opaque;
  bool bTwoSided = false;
  EShadingModel ShadingModel = EShadingModel::DefaultLit;

  FLinearColor BaseColor{1, 1, 1, 1};  // linear; alpha is the opacity
  FTextureBinding BaseColorMap;        // sRGB colour, alpha multiplies the opacity
  float Metallic = 1.0f;
  float Roughness = 1.0f;
  FTextureBinding MetallicRoughnessMap;  // G roughness, B metallic (linear)
  float Specular = 0.5f;                 // dielectric reflectance; F0 = 0.08 * Specular
  float ReflectionFactor = 1.0f;         // scales the specular lobe

  // Specular-glossiness materials.
  FLinearColor SpecularColor{1, 1, 1, 1};
  float Glossiness = 1.0f;
  FTextureBinding SpecularMap;  // RGB specular colour (sRGB), A glossiness

  FTextureBinding NormalMap;  // tangent space, linear
  float NormalScale = 1.0f;
  FTextureBinding OcclusionMap;  // R channel, linear
  float OcclusionStrength = 1.0f;
  FLinearColor EmissiveColor{0, 0, 0, 1};
  FTextureBinding EmissiveMap;  // sRGB

  float AlphaCutoff = 0.5f;  // BLEND_Masked only
  float Refraction = 1.0f;   // index of refraction of a transmissive surface; 1 = none
  // The views outline a material with this colour (its alpha the opacity)
  // while the material list highlights it; black draws no outline. Stills ignore it.
  FLinearColor HighlightColor{0, 0, 0, 1};
  bool IsHighlighted() const noexcept {
    return HighlightColor.R > 0.0f || HighlightColor.G > 0.0f || HighlightColor.B > 0.0f;
  }
};

// One drawn mesh section, already in world space.
struct FRenderMesh {
  std::vector<FVec3f> Positions;
  std::vector<FVec3f> Normals;       // one per position, or empty (faceted)
  std::vector<FVec4f> Tangents;      // xyz tangent, w bitangent sign; one per position, or empty
  std::vector<FVec2f> UV0;           // one per position, or empty
  std::vector<FLinearColor> Colors;  // one per position, or empty (white)
  std::vector<uint32> Indices;       // whole triangles; every index < Positions.size()
  int32 MaterialIndex = -1;          // into FRenderScene::Materials; -1 draws the default material
  uint8 Stencil = 0;                 // custom-depth stencil value; 0 = in no layer
  bool bCastShadow = true;
};

enum class ERenderLightType : uint8 { Point, Spot, Rect, Directional };

struct FRenderLight {
  ERenderLightType Type = ERenderLightType::Point;
  FVec3f Position{0, 0, 0};
  FVec3f Direction{1, 0, 0};  // the way the light travels (spot, rect, directional)
  // Linear colour times intensity: radiant intensity (W/sr per cm^2 scale of
  // the scene) for point and spot lights, radiance for rect lights,
  // irradiance for directional lights.
  FLinearColor Radiance{1, 1, 1, 1};
  float AttenuationRadius = 0.0f;     // cm; 0 = unbounded
  float SourceRadius = 0.0f;          // cm; soft shadows from a sphere light
  float InnerConeAngle = 0.0f;        // radians, spot
  float OuterConeAngle = 0.7854f;     // radians, spot
  float Width = 0.0f, Height = 0.0f;  // cm, rect
  FVec3f Up{0, 0, 1};                 // rect orientation
  bool bCastShadows = true;
};

// An equirectangular environment (latitude-longitude, linear radiance).
// Row 0 looks straight up (+Z); the exact direction mapping is
// EquirectToDirection / DirectionToEquirect in Environment.h.
struct FRenderEnvironment {
  int32 Width = 0;
  int32 Height = 0;
  std::shared_ptr<const std::vector<FLinearColor>> Pixels;  // Width * Height, row-major
  float Intensity = 1.0f;
  float RotationDegrees = 0.0f;  // about +Z
  bool bVisibleToCamera = true;  // false: the background is BackgroundColor
  FLinearColor BackgroundColor{0, 0, 0, 1};
  bool IsValid() const noexcept {
    return Width > 0 && Height > 0 && Pixels && Pixels->size() == size_t(Width) * size_t(Height);
  }
};

// The projection geometry of an HDR environment (an HDRI backdrop): a ground
// under the model with a dome or a box around it, onto which the environment
// is projected as seen from a point ProjectionHeight above the ground's
// centre, so that the ground shows the environment's floor. Only the camera
// sees it; the ground catches the model's shadow (it shows the projected
// environment darkened by the share of light the model takes from it).
// Box rounds its edges and corners (BackdropEdgeRadius); BoxSharp keeps them sharp.
enum class EBackdropShape : uint8 { None, Dome, Box, BoxSharp };

struct FRenderBackdrop {
  EBackdropShape Shape = EBackdropShape::None;
  FVec3f Center{0, 0, 0};           // centre of the ground
  float Radius = 5000.0f;           // cm: the dome's radius, half the box's side (the box is a cube)
  float ProjectionHeight = 170.0f;  // cm above the ground
  // An alpha-mask still keeps the ground's shadow too (see FRenderedImage::ShadowOpacity).
  bool bShadowInAlphaMask = false;
  bool IsValid() const noexcept {
    return Shape != EBackdropShape::None && std::isfinite(Radius) && Radius > 0.0f && std::isfinite(ProjectionHeight) &&
           std::isfinite(Center.X) && std::isfinite(Center.Y) && std::isfinite(Center.Z);
  }
};

struct FRenderCamera {
  FVec3f Position{0, 0, 0};
  FVec3f Forward{1, 0, 0};
  FVec3f Right{0, 1, 0};
  FVec3f Up{0, 0, 1};
  float HorizontalFovDegrees = 90.0f;
  bool bOrthographic = false;
  float OrthoWidth = 512.0f;  // cm
  // Thin lens: an aperture of 0 is a pinhole.
  float FocalLengthMm = 35.0f;
  float ApertureFStop = 0.0f;
  float FocusDistance = 1000.0f;  // cm
  float ExposureBias = 0.0f;      // stops
  // Drawn over the resolved image by whoever resolves it (ApplyPostProcess).
  FRenderPostProcess PostProcess;
};

struct FRenderScene {
  std::vector<FRenderMesh> Meshes;
  std::vector<FRenderMaterial> Materials;
  std::vector<FRenderLight> Lights;
  FRenderEnvironment Environment;
  FRenderBackdrop Backdrop;  // drawn only where the environment is visible to the camera
  FRenderCamera Camera;
};

struct FRenderSettings {
  int32 Width = 0;
  int32 Height = 0;
  int32 SpatialSamples = 1;       // anti-aliasing samples per pixel (rasteriser) or per pass
  int32 SamplesPerPixel = 1;      // path tracer
  int32 MaxBounces = 8;           // path tracer
  uint32 Seed = 0;                // the same seed gives the same image
  int32 Threads = 0;              // 0 = all hardware threads
  int32 TemporalSampleIndex = 0;  // sub-pixel jitter sequence position
  // Path tracer: a pixel stops sampling once the standard error of its mean,
  // relative to the square root of its brightness, is below the threshold
  // (about 115 times it in 8-bit sRGB levels), but not before
  // AdaptiveMinSamples; a threshold of 0 gives every pixel SamplesPerPixel.
  float AdaptiveThreshold = 0.03f;
  int32 AdaptiveMinSamples = 16;
  bool bDenoise = false;  // path tracer: filter the grain out of the colour
  // Called from the render's worker threads with the fraction of the image
  // done so far (0..1); may be empty.
  std::function<void(float)> Progress;
};

// Linear colour with straight (not premultiplied) alpha = 1, plus the
// stencil layers: for each pixel the fraction of samples whose primary hit
// carried a non-zero stencil, and the stencil of the nearest hit at the centre.
// When the backdrop keeps its shadow in the alpha mask, ShadowOpacity holds
// for each pixel the mean over samples of how dark the ground's shadow is
// (1 - the light share) where the camera sees the ground, 0 elsewhere;
// otherwise it is empty.
struct FRenderedImage {
  int32 Width = 0;
  int32 Height = 0;
  std::vector<FLinearColor> Pixels;
  std::vector<float> LayerCoverage;
  std::vector<uint8> Stencil;
  std::vector<float> ShadowOpacity;
};

class IRenderer {
 public:
  virtual ~IRenderer() = default;
  // False, with Out empty and Error set, when the settings cannot be drawn
  // (a non-positive size, say).
  virtual bool Render(const FRenderScene& Scene, const FRenderSettings& Settings, FRenderedImage& Out,
                      FString& Error) const = 0;
};

}  // namespace kelvo::renderer
