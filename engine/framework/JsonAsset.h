#pragma once
// An asset class that reads itself from its JSON file. Loading makes the
// object of the file's "Class" and hands it the parsed file.

#include "engine/core/String.h"
#include "engine/json/JsonValue.h"

struct FAssetLoadContext {
  FString Filename;     // the asset file
  FString PackageName;  // "/Game/Lights/LightTypeTable"
  // A path named inside the asset, relative to the asset's folder, made
  // absolute; empty when it is absolute or lands outside every mount.
  FString ResolveRelativeFile(const FString& Relative) const;
};

class IJsonAsset {
 public:
  virtual ~IJsonAsset() = default;
  // False when the file does not describe a valid asset of this class.
  virtual bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) = 0;
};
