#pragma once
// A serialised asset registry: the list of assets a content pack holds, so a
// mounted pack's assets are known without reading each of its files. The
// file is JSON text, whatever its name ("AssetRegistry.bin"):
//   {"AssetRegistryVersion": 1,
//    "Assets": [{"ObjectPath": "/Forest/Maps/Forest.Forest", "Class": "/Script/Engine.World"}]}

#include <string_view>
#include <vector>

#include "engine/core/Expected.h"
#include "engine/framework/AssetRegistry.h"

struct FAssetRegistryState {
  static constexpr int Version = 1;
  // Larger files are not registries of ours.
  static constexpr std::size_t MaxBytes = std::size_t(64) << 20;

  std::vector<FAssetData> Assets;

  // The whole file is refused when any entry is malformed: a registry that
  // is half read would list a pack's assets wrongly.
  static kelvo::TExpected<FAssetRegistryState> Deserialize(std::string_view Bytes);
  FString Serialize() const;
  // Whether every asset lies below the package root ("/Forest/").
  bool IsUnderRoot(const FString& RootPath) const;
};
