#pragma once
// The glTF document behind a skinned or animated asset, and the names its
// joints get, so a mesh's bones and an animation's tracks match by name.

#include "engine/core/Expected.h"
#include "engine/framework/JsonAsset.h"
#include "engine/gltf/Document.h"

namespace kelvo::animation {

// The document named by the asset's "Source" (relative to the asset file);
// refused when it is missing, unreadable, or its skins and animations are malformed.
TExpected<gltf::FDocument> LoadSkinSource(const FJsonObject& Json, const FAssetLoadContext& Context);
// A node's name, or "Joint<index>" for a node without one.
FString JointName(const gltf::FDocument& Document, int32 Node);
// A node's parent, or -1 for a root.
std::vector<int32> NodeParents(const gltf::FDocument& Document);
// The index an asset names under `Key` in `Count` items: a number, or the
// item's name through `NameOf`; 0 when the key is absent; -1 when not found.
template <class F>
int32 ChooseItem(const FJsonObject& Json, const char* Key, std::size_t Count, F&& NameOf) {
  const TSharedPtr<FJsonValue> Value = Json.TryGetField(Key);
  if (!Value) return Count > 0 ? 0 : -1;
  if (Value->Type == EJson::Number) {
    double Index = -1;
    Value->TryGetNumber(Index);
    return Index >= 0 && Index < static_cast<double>(Count) && Index == static_cast<double>(static_cast<int32>(Index))
               ? static_cast<int32>(Index)
               : -1;
  }
  FString Name;
  if (Value->Type != EJson::String || !Value->TryGetString(Name)) return -1;
  for (std::size_t I = 0; I < Count; ++I)
    if (NameOf(I) == Name) return static_cast<int32>(I);
  return -1;
}

}  // namespace kelvo::animation
