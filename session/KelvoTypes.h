#pragma once
// Enumerations the hub keeps and the content reads.

#include <cstdint>

enum class EKelvoModeEnum : std::uint8_t {
  Mode_Default = 0,
  Mode_AnimationEditor = 1,
  Mode_LightRigEditor = 2,
  Mode_PresetEditor = 3,
  Mode_Material = 4,
};

enum class EViewportLayoutEnum : std::uint8_t {
  VL_Ortho = 0,
  VL_Perspective = 1,
  VL_Quad = 2,
};

// Settings levels from lowest to highest priority. NumLevels is a count, never a key.
enum class ESettingsLevelEnum : std::uint8_t {
  SL_Default = 0,
  SL_Enterprise = 1,
  SL_User = 2,
  SL_SettingsFile = 3,
  SL_CommandLine = 4,
  NumLevels = 5,
};
