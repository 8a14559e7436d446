#pragma once
// The scattering at one surface point: a Lambert diffuse lobe plus a GGX
// specular lobe (metallic surfaces tint the latter and drop the former), or a
// smooth dielectric that reflects and refracts. Directions point away from
// the surface; the frame's N is the shading normal.

#include "engine/renderer/pathtracer/PathMath.h"

namespace kelvo::renderer::pathtracer {

struct FSurfaceParams {
  FRgb DiffuseColor{0.0f, 0.0f, 0.0f};
  FRgb SpecularF0{0.04f, 0.04f, 0.04f};
  float SpecularWeight = 1.0f;
  // Scales the specular lobe for the energy that single scattering misses
  // between microfacets (1 = none).
  FRgb SpecularBoost{1.0f, 1.0f, 1.0f};
  float Roughness = 0.5f;
  bool bDielectric = false;  // smooth glass instead of the lobes above
  float Ior = 1.5f;
  FRgb TransmissionTint{1.0f, 1.0f, 1.0f};
};

struct FBsdfSample {
  FVec3f Wi;
  FRgb Weight;       // f * cos / pdf
  float Pdf = 0.0f;  // solid angle; meaningless for delta lobes
  bool bDelta = false;
  bool bTransmission = false;
};

class FSurfaceBsdf {
 public:
  // Ng is the geometric normal on the side the ray came from for opaque
  // lobes; for a dielectric it is the outward normal of the interface.
  FSurfaceBsdf(const FSurfaceParams& InParams, const FFrame& InFrame, const FVec3f& InNg);

  // Whether light sampling can reach this surface at all (false for glass).
  bool HasSmoothLobes() const noexcept { return !Params.bDielectric; }

  // f * |cos wi| for the non-delta lobes, and the pdf Sample would pick Wi with.
  FRgb Eval(const FVec3f& Wo, const FVec3f& Wi, float& OutPdf) const;

  // False when no direction could be picked (the path ends).
  bool Sample(const FVec3f& Wo, float U0, float U1, float U2, FBsdfSample& Out) const;

 private:
  float SpecularProbability(float CosWo) const;
  bool SampleDielectric(const FVec3f& Wo, float U0, FBsdfSample& Out) const;

  FSurfaceParams Params;
  FFrame Frame;
  FVec3f Ng;
  float Alpha;
};

// Directional albedo of the GGX lobe with a white Fresnel (F = 1), from a
// table integrated once; what is missing from 1 is lost to single scattering.
float GgxDirectionalAlbedo(float CosWo, float Roughness);

// Unpolarised Fresnel reflectance of a dielectric; Eta = n_inside / n_outside
// seen from the side CosI is measured on (CosI > 0).
float FresnelDielectric(float CosI, float Eta);

}  // namespace kelvo::renderer::pathtracer
