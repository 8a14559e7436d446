#pragma once
// UStaticMesh: a fixed triangle mesh asset.
// Asset JSON: {"Class": "StaticMesh", "Vertices": [[x, y, z], ...], "Triangles": [0, 1, 2, ...]}

#include <vector>

#include "engine/core/Math.h"
#include "engine/framework/JsonAsset.h"
#include "engine/object/Object.h"

class UStaticMesh : public UObject, public IJsonAsset {
  KELVO_CLASS(UStaticMesh, UObject)

 public:
  // Refuses a mesh whose triangle list is not whole triples of vertex indices.
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;

  std::vector<FVector> Vertices;
  std::vector<int32> Triangles;
};
