/*
 * Turns a world and a view into the snapshot the renderers draw. Gathering resets the output and
 * checks the camera, then walks the actors once, appending meshes in world space and lights in
 * scene units, and taking the first usable sky image and backdrop. Meshes refer to materials by
 * index into one list for the whole scene, which a map local to the call keeps free of duplicates.
 * Actor order therefore decides both the order of the lists and which sky or backdrop wins.
 */
#include "engine/components/SceneGather.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "engine/core/FileHelper.h"
#include "engine/framework/Actor.h"
#include "engine/framework/LightComponent.h"
#include "engine/components/HDRIBackdrop.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/World.h"
#include "engine/image/ImageDecoder.h"
#include "engine/image/Texture.h"
#include "engine/renderer/MaterialResolve.h"
#include "engine/renderer/TextureSampler.h"

namespace kelvo::renderer {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Source areas and light distances are in centimetres while candelas and nits are defined per
// metre, so both conversions below need this factor.
constexpr float kCm2PerM2 = 10000.0f;
constexpr float kUnitlessPerCandela = 100.0f;

FVec3f ToF(const FVector& V) { return {float(V.X), float(V.Y), float(V.Z)}; }

// LumensPerCandela is the solid angle the caller's kind of light spreads over: 4 pi for points and
// spots, pi for rects. A point light of 400 pi lumens thus counts as 100 candelas. A unit outside
// the enum is treated as unitless.
float Candelas(const ULocalLightComponent& L, float LumensPerCandela) {
  switch (L.IntensityUnits) {
    case ELightUnits::Candelas:
      return L.Intensity;
    case ELightUnits::Lumens:
      return L.Intensity / LumensPerCandela;
    case ELightUnits::Unitless:
    default:
      return L.Intensity / kUnitlessPerCandela;
  }
}

FLinearColor Tint(const ULightComponentBase& L, float Scale) {
  return {L.LightColor.R * Scale, L.LightColor.G * Scale, L.LightColor.B * Scale, 1.0f};
}

// On false Out may already be partly filled, so the caller must keep the light only on true.
bool GatherLight(const ULightComponentBase& C, FRenderLight& Out) {
  Out.bCastShadows = C.CastShadows;
  Out.Position = ToF(C.GetComponentLocation());
  Out.Direction = ToF(C.GetForwardVector());
  Out.Up = ToF(C.GetUpVector());
  if (const auto* Dir = Cast<UDirectionalLightComponent>(&C)) {
    Out.Type = ERenderLightType::Directional;
    Out.Radiance = Tint(*Dir, Dir->Intensity / kPi);
    return true;
  }
  if (const auto* Rect = Cast<URectLightComponent>(&C)) {
    Out.Type = ERenderLightType::Rect;
    Out.Width = std::max(Rect->SourceWidth, 0.0f);
    Out.Height = std::max(Rect->SourceHeight, 0.0f);
    Out.AttenuationRadius = Rect->AttenuationRadius;
    const float AreaM2 = Out.Width * Out.Height / kCm2PerM2;
    // Negative sides were raised to zero above, so this catches them as well and keeps the next
    // line from dividing by zero.
    if (AreaM2 <= 0.0f) return false;
    // For example 100 candelas on a 100 x 50 cm panel is 100 / 0.5 = 200 nits, which gives a
    // radiance of about 63.7.
    const float Nits = Candelas(*Rect, kPi) / AreaM2;
    Out.Radiance = Tint(*Rect, Nits / kPi);
    return true;
  }
  if (const auto* Point = Cast<UPointLightComponent>(&C)) {
    Out.Type = ERenderLightType::Point;
    Out.AttenuationRadius = Point->AttenuationRadius;
    Out.SourceRadius = Point->SourceRadius;
    // A spot light also passes the point cast, so it shares the point's radii and intensity rule
    // and only changes the type and adds its cones, converted from degrees to radians.
    if (const auto* Spot = Cast<USpotLightComponent>(&C)) {
      Out.Type = ERenderLightType::Spot;
      Out.InnerConeAngle = Spot->GetClampedInnerConeAngle() * kPi / 180.0f;
      Out.OuterConeAngle = Spot->GetClampedOuterConeAngle() * kPi / 180.0f;
    }
    // 100 candelas give 100 * 10000 / pi, about 318310, which the renderer can divide by a squared
    // distance in centimetres.
    Out.Radiance = Tint(*Point, Candelas(*Point, 4.0f * kPi) * kCm2PerM2 / kPi);
    return true;
  }
  return false;
}

void GatherSection(const UProceduralMeshComponent& C, const FProcMeshSection& S, int32 MaterialIndex, FRenderMesh& M) {
  const FTransform& X = C.GetComponentTransform();
  const FVector Scale = X.GetScale3D();
  // An axis scaled to nothing gives 0 instead of an infinity that would spoil the normals.
  auto SafeInv = [](double V) { return std::fabs(V) > 1e-12 ? 1.0 / V : 0.0; };
  const FVector InvScale{SafeInv(Scale.X), SafeInv(Scale.Y), SafeInv(Scale.Z)};
  const FProcMeshVertexBuffer& V = S.ProcVertexBuffer;
  const size_t N = V.size();
  M.Positions.reserve(N);
  for (const FVector3f& P : V.Positions) M.Positions.push_back(ToF(X.TransformPosition(P.ToVector())));
  // Normals go through the inverse transpose: rotation of the normal divided by the scale.
  M.Normals.reserve(N);
  if (V.Normals.empty()) {
    // A section without normals is taken to face local +Z, and its vertices share that one turned
    // normal.
    M.Normals.assign(N, Normalize(ToF(X.TransformVectorNoScale(FVector(0, 0, 1) * InvScale))));
  } else {
    for (const FVector3f& Normal : V.Normals)
      M.Normals.push_back(Normalize(ToF(X.TransformVectorNoScale(Normal.ToVector() * InvScale))));
  }
  // Missing UVs become zeros, one for each vertex, so the renderer can index the array like the
  // positions.
  if (V.UVs[0].empty()) {
    M.UV0.assign(N, FVec2f{0, 0});
  } else {
    M.UV0.reserve(N);
    for (const FVector2f& UV : V.UVs[0]) M.UV0.push_back({UV.X, UV.Y});
  }
  // Colours and tangents that are all the default are left out.
  if (std::any_of(V.Colors.begin(), V.Colors.end(),
                  [](const FLinearColor& Color) { return !(Color == FLinearColor(1, 1, 1, 1)); }))
    M.Colors = V.Colors;
  // Sections made without tangents carry the default +X everywhere: let the renderer build a frame from the UVs.
  const bool bTangents = std::any_of(V.Tangents.begin(), V.Tangents.end(),
                                     [](const FVector4f& T) { return !(T == FVector4f(1, 0, 0, 1)); });
  if (bTangents) {
    M.Tangents.reserve(N);
    for (const FVector4f& T : V.Tangents) {
      // A tangent lies in the surface and so takes the scale directly, where a normal is divided
      // by it. Only the sign of W is kept, and a W of 0 counts as +1.
      const FVec3f Tangent = Normalize(ToF(X.TransformVector(FVector(T.X, T.Y, T.Z))));
      M.Tangents.push_back({Tangent.X, Tangent.Y, Tangent.Z, T.W < 0.0f ? -1.0f : 1.0f});
    }
  }
  M.Indices.reserve(S.ProcIndexBuffer.size());
  // The bound drops a trailing incomplete triangle: 7 indices give two triangles and the last
  // index is ignored.
  for (size_t I = 0; I + 2 < S.ProcIndexBuffer.size(); I += 3) {
    const uint32 A = S.ProcIndexBuffer[I], B = S.ProcIndexBuffer[I + 1], Cc = S.ProcIndexBuffer[I + 2];
    // One bad index costs only its own triangle. If none survive, the index list stays empty and
    // GatherRenderScene removes the mesh.
    if (A >= N || B >= N || Cc >= N) continue;
    M.Indices.insert(M.Indices.end(), {A, B, Cc});
  }
  M.MaterialIndex = MaterialIndex;
  // Clamping before the narrowing cast matters: 300 is stored as 255, where a bare cast would wrap
  // it to 44.
  M.Stencil = C.bRenderCustomDepth ? uint8(std::clamp(C.CustomDepthStencilValue, 0, 255)) : 0;
  M.bCastShadow = C.CastShadow;
}

bool ComponentShows(const USceneComponent& C) { return C.IsRegistered() && C.IsVisible(); }

}  // namespace

FRenderPostProcess MakeRenderPostProcess(const FMinimalViewInfo& View) {
  FRenderPostProcess Post;
  const float Weight = std::clamp(View.PostProcessBlendWeight, 0.0f, 1.0f);
  // Written as a negation so that a NaN weight, which std::clamp lets through, also gives the
  // neutral result.
  if (!(Weight > 0.0f)) return Post;
  const FPostProcessSettings& S = View.PostProcessSettings;
  // Only what is switched on counts; a value that is not a number draws nothing.
  const auto Value = [Weight](bool bOverride, float V) {
    // Negative strengths are raised to 0 before weighting; a bloom of 2 at weight 0.5 becomes 1.
    return bOverride && std::isfinite(V) ? std::max(V, 0.0f) * Weight : 0.0f;
  };
  Post.BloomIntensity = Value(S.bOverride_BloomIntensity, S.BloomIntensity);
  Post.ChromaticAberration = Value(S.bOverride_SceneFringeIntensity, S.SceneFringeIntensity);
  Post.LensFlareIntensity = Value(S.bOverride_LensFlareIntensity, S.LensFlareIntensity);
  Post.VignetteIntensity = Value(S.bOverride_VignetteIntensity, S.VignetteIntensity);
  return Post;
}

FRenderCamera MakeRenderCamera(const FMinimalViewInfo& View) {
  FRenderCamera Cam;
  FVector X, Y, Z;
  View.Rotation.GetAxes(X, Y, Z);
  Cam.Position = ToF(View.Location);
  Cam.Forward = ToF(X);
  Cam.Right = ToF(Y);
  Cam.Up = ToF(Z);
  Cam.HorizontalFovDegrees = View.FOV;
  Cam.bOrthographic = View.ProjectionMode == ECameraProjectionMode::Orthographic;
  Cam.OrthoWidth = View.OrthoWidth;
  // A lens blurs only with an aperture and a distance to focus at.
  if (View.FocalLength > 0.0f && View.Aperture > 0.0f && View.FocusDistance > 0.0f && std::isfinite(View.FocalLength) &&
      std::isfinite(View.Aperture) && std::isfinite(View.FocusDistance)) {
    // The three lens values are set together or not at all, so the renderer does not see half a
    // lens.
    Cam.FocalLengthMm = View.FocalLength;
    Cam.ApertureFStop = View.Aperture;
    Cam.FocusDistance = View.FocusDistance;
  }
  Cam.PostProcess = MakeRenderPostProcess(View);
  const float Weight = std::clamp(View.PostProcessBlendWeight, 0.0f, 1.0f);
  // Unlike the effects above, the bias keeps its sign, since a negative one darkens: -1.5 at
  // weight 0.5 becomes -0.75.
  if (View.PostProcessSettings.bOverride_AutoExposureBias && Weight > 0.0f)
    Cam.ExposureBias = View.PostProcessSettings.AutoExposureBias * Weight;
  return Cam;
}

// Env is filled in only after the pixels are complete, so every early return hands back an
// environment without pixels.
FRenderEnvironment LoadEnvironmentImage(const FString& Path, bool bSRGB) {
  FRenderEnvironment Env;
  std::vector<uint8> Bytes;
  if (Path.empty() || !FFileHelper::LoadFileToArray(Bytes, Path)) return Env;
  TOptional<FDecodedImage> Img = FImageDecoder::Decode(Bytes);
  if (!Img || Img->Width <= 0 || Img->Height <= 0) return Env;
  // Both sides are widened before multiplying, so a large image cannot overflow 32 bits.
  const size_t NP = size_t(Img->Width) * size_t(Img->Height);
  auto Px = std::make_shared<std::vector<FLinearColor>>(NP);
  // The buffer length is checked as well as the flag, because the loop reads four floats for each
  // pixel. A short buffer falls through to the 8-bit data.
  if (Img->HasLinear() && Img->LinearRGBA.size() >= NP * 4) {
    for (size_t I = 0; I < NP; ++I) {
      const float* P = &Img->LinearRGBA[I * 4];
      // NaN, infinite and negative samples become 0, since a single one could spread through the
      // lighting.
      auto Clean = [](float V) { return std::isfinite(V) ? std::max(V, 0.0f) : 0.0f; };
      (*Px)[I] = {Clean(P[0]), Clean(P[1]), Clean(P[2]), 1.0f};
    }
  } else if (Img->BGRA.size() >= NP * 4) {
    for (size_t I = 0; I < NP; ++I) {
      const uint8* P = &Img->BGRA[I * 4];
      // The bytes are stored blue first, so the reads below go 2, 1, 0. The file's alpha is
      // dropped in favour of 1.
      auto Dec = [bSRGB](uint8 V) { return bSRGB ? SRGBToLinear(V / 255.0f) : V / 255.0f; };
      (*Px)[I] = {Dec(P[2]), Dec(P[1]), Dec(P[0]), 1.0f};
    }
  } else {
    return Env;
  }
  Env.Width = Img->Width;
  Env.Height = Img->Height;
  Env.Pixels = std::move(Px);
  return Env;
}

bool GatherRenderScene(const UWorld& World, const FMinimalViewInfo& View, FRenderScene& Out) {
  return GatherRenderScene(World, View, Out, FGatherOptions());
}

bool GatherRenderScene(const UWorld& World, const FMinimalViewInfo& View, FRenderScene& Out,
                       const FGatherOptions& Options) {
  // Resetting first means a scene object reused between frames keeps nothing from the last one,
  // even when the camera is refused.
  Out = FRenderScene();
  FRenderCamera Cam = MakeRenderCamera(View);
  // A proper forward axis has length 1, so the limit of 0.5 only has to tell it from a collapsed
  // one.
  if (!IsFinite(Cam.Position) || !IsFinite(Cam.Forward) || Length(Cam.Forward) < 0.5f) return false;
  Out.Camera = Cam;

  std::unordered_map<const UMaterialInterface*, int32> MaterialIndex;
  // The new index is the list's size before the push, so it matches the entry added next. A
  // material met again is not resolved twice, and a null one gives -1 without taking an entry.
  auto MaterialFor = [&](const UMaterialInterface* M) -> int32 {
    if (!M) return -1;
    auto [It, bNew] = MaterialIndex.emplace(M, int32(Out.Materials.size()));
    if (bNew) Out.Materials.push_back(ResolveRenderMaterial(*M));
    return It->second;
  };

  bool bHaveSky = false;
  for (AActor* Actor : World.GetActors()) {
    if (!IsValid(Actor) || Actor->IsHidden()) continue;
    // The test is on the stored result, so a backdrop that converts to an invalid one does not
    // stop a later actor's from being used.
    if (const auto* Backdrop = Cast<AHDRIBackdrop>(Actor); Backdrop && !Out.Backdrop.IsValid())
      Out.Backdrop = Backdrop->ToRenderBackdrop();
    const bool bByLayer = !Options.StencilLayer.IsNone();
    const bool bInLayer =
        bByLayer && std::find(Actor->Layers.begin(), Actor->Layers.end(), Options.StencilLayer) != Actor->Layers.end();
    for (UProceduralMeshComponent* C : Actor->GetComponents<UProceduralMeshComponent>()) {
      if (!IsValid(C) || !ComponentShows(*C)) continue;
      for (int32 SI = 0; SI < C->GetNumSections(); ++SI) {
        const FProcMeshSection* S = C->GetProcMeshSection(SI);
        if (!S || !S->bSectionVisible || S->ProcIndexBuffer.size() < 3 || S->ProcVertexBuffer.empty()) continue;
        // The mesh is built in place, so M holds only until Out.Meshes next changes. MaterialFor
        // is harmless here because it grows a different list.
        FRenderMesh& M = Out.Meshes.emplace_back();
        GatherSection(*C, *S, MaterialFor(C->GetMaterial(SI)), M);
        // Must follow GatherSection, which has just written the custom-depth stencil that a layer
        // pass replaces.
        if (bByLayer) M.Stencil = bInLayer ? 1 : 0;
        if (M.Indices.empty()) Out.Meshes.pop_back();
      }
    }
    for (ULightComponentBase* L : Actor->GetComponents<ULightComponentBase>()) {
      if (!IsValid(L) || !ComponentShows(*L) || !L->bAffectsWorld) continue;
      if (auto* Sky = Cast<USkyLightComponent>(L)) {
        // Being skipped here, or failing to load below, does not set bHaveSky, so a later sky
        // light still gets its chance.
        if (bHaveSky || !Options.bSkyLightEnvironment || Sky->SourceType != ESkyLightSourceType::SpecifiedCubemap ||
            !Sky->Cubemap)
          continue;
        FRenderEnvironment Env = LoadEnvironmentImage(Sky->Cubemap->SourceFile, Sky->Cubemap->SRGB);
        if (!Env.IsValid()) continue;
        if (Sky->bLowerHemisphereIsBlack) {
          auto Px = std::make_shared<std::vector<FLinearColor>>(*Env.Pixels);
          // Rows count from the top, and rounding up leaves the middle row of an odd height lit: a
          // height of 5 blackens rows 3 and 4.
          for (int32 Y = (Env.Height + 1) / 2; Y < Env.Height; ++Y)
            for (int32 X = 0; X < Env.Width; ++X) (*Px)[size_t(Y) * Env.Width + X] = {0, 0, 0, 1};
          Env.Pixels = std::move(Px);
        }
        Env.Intensity = Sky->Intensity;
        Env.RotationDegrees = Sky->SourceCubemapAngle;
        Out.Environment = std::move(Env);
        bHaveSky = true;
        continue;
      }
      FRenderLight Light;
      if (GatherLight(*L, Light)) Out.Lights.push_back(Light);
    }
  }
  return true;
}

}  // namespace kelvo::renderer
