#pragma once
// The lens and film effects drawn over a resolved image. Every value is 0
// when the effect is off; 0 leaves the image exactly as it was.

namespace kelvo::renderer {

struct FRenderPostProcess {
  float BloomIntensity = 0.0f;       // glow around bright areas
  float ChromaticAberration = 0.0f;  // colour fringes towards the edges
  float LensFlareIntensity = 0.0f;   // ghosts of bright areas mirrored through the centre
  float VignetteIntensity = 0.0f;    // darkening towards the corners, 1 = strong
  bool IsNeutral() const noexcept {
    return !(BloomIntensity > 0.0f) && !(ChromaticAberration > 0.0f) && !(LensFlareIntensity > 0.0f) &&
           !(VignetteIntensity > 0.0f);
  }
  bool operator==(const FRenderPostProcess&) const = default;
};

}  // namespace kelvo::renderer
