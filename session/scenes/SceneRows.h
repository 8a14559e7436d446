#pragma once
// The rows of a content pack's scene table (one studio scene each) and of its
// HDR table (one environment of the HDR scene each). Rows are addressed by
// ids "<pack id>:<row name>", such as "SceneHDR:HDR" or "SceneHDR:Grey".

#include <cstdint>

#include "engine/core/Name.h"
#include "engine/framework/ScriptStruct.h"
#include "engine/framework/SoftObjectPath.h"

class UTextureCube;
class UWorld;

enum class EHDRGeometryType : std::uint8_t { Dome = 0, Box = 1, BoxSharp = 2 };

// Table JSON: {"Name": "HDR", "Label": "HDR studio", "World": "/SceneHDR/Maps/HDRScene"}
struct FSceneRow : FTableRowBase {
  KELVO_ROW_STRUCT()

  FText Label;
  TSoftObjectPtr<UWorld> World;
};

// Table JSON: {"Name": "Grey", "Label": "Grey", "TextureCube": "/SceneHDR/HDRI/Grey",
//   "GeometryType": "Dome" | "Box" | "BoxSharp", "Intensity": 1, "Height": 170, "Rotation": 0}
struct FHdrRow : FTableRowBase {
  KELVO_ROW_STRUCT()

  FText Label;
  UTextureCube* TextureCube = nullptr;
  EHDRGeometryType GeometryType = EHDRGeometryType::Dome;
  float Intensity = 1.0f;
  float Height = 170.0f;
  float Rotation = 0.0f;
};

namespace kelvo::scenes {
// "Dome", "Box" or "BoxSharp", in any case; false leaves Out as it is.
bool ParseGeometryType(const FString& Text, EHDRGeometryType& Out);
}  // namespace kelvo::scenes
