#pragma once
// A skinned mesh: a skeleton of bones in their reference pose and triangles
// whose vertices follow up to four bones each. Read from a glTF skin, in the
// glTF file's own space (right-handed, Y up, metres).
// Asset JSON: {"Class": "SkeletalMesh", "Source": "Fox.glb", "Skin": 0 or "Name"}
// (the first skin when "Skin" is absent).

#include <array>
#include <vector>

#include "engine/core/Name.h"
#include "engine/core/Transform.h"
#include "engine/framework/JsonAsset.h"
#include "engine/object/Object.h"

struct FMeshBoneInfo {
  FName Name;
  int32 ParentIndex = -1;  // a bone before it, or -1 for a root
};

struct FReferenceSkeleton {
  std::vector<FMeshBoneInfo> Bones;  // parents come before their children
  std::vector<FTransform> RefPose;   // each bone relative to its parent
  int32 FindBoneIndex(const FName& Name) const;
};

class USkeletalMesh : public UObject, public IJsonAsset {
  KELVO_CLASS(USkeletalMesh, UObject)

 public:
  // Refuses a source without that skin, without a triangle mesh bound to it,
  // or whose vertices name bones the skin does not have.
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;

  FReferenceSkeleton RefSkeleton;
  // Per bone, from model space into the bone's space at bind time (row-vector
  // FMatrix: rows 0-2 the axes, row 3 the translation).
  std::vector<FMatrix> InverseBindMatrices;
  std::vector<FVector> Vertices;
  std::vector<int32> Triangles;
  std::vector<std::array<uint16, 4>> BoneIndices;  // into RefSkeleton.Bones
  std::vector<std::array<float, 4>> BoneWeights;   // sum to 1 per vertex
};
