/*
 * Plain values that start out neutral: scales at zero, colours at opaque white, texture pointers
 * at null.
 */
#pragma once
// FMaterialDefaults: the material editor's defaults of its sixteen parameters.

#include "engine/core/Math.h"

class UTexture2D;

struct FMaterialDefaults {
  float DefaultMetOrGlossScale = 0;
  float DefaultRoughScale = 0;
  float DefaultNormalScale = 0;
  float DefaultOccScale = 0;
  float DefaultAlphaScale = 0;
  float DefaultRefractionScale = 0;
  FLinearColor DefaultBaseColor{1, 1, 1, 1};
  FLinearColor DefaultEmissColor{1, 1, 1, 1};
  FLinearColor DefaultSpecColor{1, 1, 1, 1};
  FLinearColor DefaultUvColor{1, 1, 1, 1};
  // The texture pointers are raw: the struct neither owns nor releases the textures, and copying
  // it copies only the pointers.
  UTexture2D* DefaultBaseMap = nullptr;
  UTexture2D* DefaultEmissMap = nullptr;
  UTexture2D* DefaultMetMap = nullptr;
  UTexture2D* DefaultSpecMap = nullptr;
  UTexture2D* DefaultNormalMap = nullptr;
  UTexture2D* DefaultOccMap = nullptr;
};
