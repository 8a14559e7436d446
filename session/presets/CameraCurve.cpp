/*
 * Maps a curve index to the fixed name its values are stored under in JSON.
 */
#include "session/presets/CameraCurve.h"

#include <array>
#include <string_view>

namespace {

// Must keep the order of ECameraCurve, since the index alone picks the name: 2 gives TargetX.
constexpr std::array<std::string_view, NumCameraCurves> CurveNames = {
    "Yaw",      "Pitch",       "TargetX",  "TargetY",      "TargetZ",    "FocalLength",
    "Distance", "FocusOffset", "Aperture", "SubjectPitch", "SubjectYaw", "SubjectRoll",
};

}  // namespace

FString GetCameraCurveName(int32 CurveIndex) {
  if (CurveIndex < 0 || CurveIndex >= NumCameraCurves) return {};
  return FString(CurveNames[static_cast<std::size_t>(CurveIndex)]);
}
