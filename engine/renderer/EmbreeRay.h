#pragma once
// One place that fills an Embree ray, so the tracers agree on its defaults.

#include <embree3/rtcore.h>

#include "engine/renderer/RenderMath.h"

namespace kelvo::renderer {

inline RTCRay MakeEmbreeRay(const FVec3f& O, const FVec3f& D, float TFar) {
  RTCRay R;
  R.org_x = O.X;
  R.org_y = O.Y;
  R.org_z = O.Z;
  R.dir_x = D.X;
  R.dir_y = D.Y;
  R.dir_z = D.Z;
  R.tnear = 0.0f;
  R.tfar = TFar;
  R.time = 0.0f;
  R.mask = 0xFFFFFFFFu;
  R.id = 0;
  R.flags = 0;
  return R;
}

}  // namespace kelvo::renderer
