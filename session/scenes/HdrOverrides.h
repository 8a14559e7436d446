#pragma once
// The HDR scene keeps, in its per-scene settings, the user's adjustments of
// each HDR row: {"CurrentHDR": "<row id>", "HDR": {"<row id>": {"Intensity": n,
// "Height": n, "Rotation": n}, ...}}. The table row gives the defaults.

#include "engine/core/String.h"

struct FHdrRow;
struct FKelvoSettings;

namespace kelvo::scenes {
// The scene id under which a settings record keeps the HDR scene's settings.
inline constexpr const char* HdrSceneId = "SceneHDR:HDR";

// Replaces Intensity, Height and Rotation of Row by those that Settings keeps
// for the row HdrRowId (any letter case); absent or non-numeric ones stay.
void ApplyHdrOverrides(const FKelvoSettings& Settings, const FString& HdrRowId, FHdrRow& Row);
}  // namespace kelvo::scenes
