/*
 * Turns one skin of a glTF document into the bones, bind matrices, vertices and triangles of a
 * USkeletalMesh. LoadAsset picks the skin, sorts its joints into bone order, and keeps a
 * joint-to-bone map with which the later steps renumber bind matrices and vertex influences.
 * Results gather in locals and move into the members at the very end, so a refusal leaves the
 * members as they were.
 */
#include "engine/animation/SkeletalMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/animation/GltfSkinSource.h"
#include "engine/core/Log.h"
#include "engine/gltf/Accessor.h"

KELVO_IMPLEMENT_CLASS(USkeletalMesh, "SkeletalMesh", "/Script/Engine")

namespace {

using namespace kelvo::gltf;

// glTF stores column-major matrices for column vectors; FMatrix holds the
// same transform for row vectors, which is the transpose read row by row.
FMatrix ToMatrix(const float* ColumnMajor) {
  FMatrix Out;
  // The two layouts coincide in memory, so no swap is needed: elements 12 to 14, the glTF
  // translation, land in M[3][0] to M[3][2].
  for (int Col = 0; Col < 4; ++Col)
    for (int Row = 0; Row < 4; ++Row) Out.M[Col][Row] = ColumnMajor[Col * 4 + Row];
  return Out;
}

// The node's transform relative to its parent node. A matrix, when present, wins over the separate
// translation, rotation and scale.
FTransform LocalPose(const FNode& Node) {
  if (Node.bHasMatrix) {
    float Values[16];
    for (int I = 0; I < 16; ++I) Values[I] = static_cast<float>(Node.Matrix[static_cast<std::size_t>(I)]);
    return FTransform(ToMatrix(Values));
  }
  const FQuat Rotation = FQuat(Node.Rotation[0], Node.Rotation[1], Node.Rotation[2], Node.Rotation[3]).GetNormalized();
  return FTransform(Rotation, FVector(Node.Translation[0], Node.Translation[1], Node.Translation[2]),
                    FVector(Node.Scale[0], Node.Scale[1], Node.Scale[2]));
}

}  // namespace

// A linear search that returns the first match. LoadAsset refuses duplicate names, so in a loaded
// skeleton the match is unique.
int32 FReferenceSkeleton::FindBoneIndex(const FName& Name) const {
  for (std::size_t I = 0; I < Bones.size(); ++I)
    if (Bones[I].Name == Name) return static_cast<int32>(I);
  return -1;
}

bool USkeletalMesh::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  kelvo::TExpected<FDocument> Loaded = kelvo::animation::LoadSkinSource(Json, Context);
  const auto Refuse = [&](const FString& Why) {
    KELVO_LOG(LogAnimation, Warning, "Skeletal mesh %s: %s", Context.Filename.c_str(), Why.c_str());
    return false;
  };
  if (!Loaded) return Refuse(Loaded.Error().Message);
  // Doc refers into Loaded, as do Skin and Mesh below, so Loaded has to stay alive and unmoved
  // until the function returns.
  const FDocument& Doc = Loaded.Value();
  const int32 SkinIndex =
      kelvo::animation::ChooseItem(Json, "Skin", Doc.Skins.size(), [&](std::size_t I) { return Doc.Skins[I].Name; });
  if (SkinIndex < 0) return Refuse("no such skin");
  const FSkin& Skin = Doc.Skins[static_cast<std::size_t>(SkinIndex)];
  // Bone indices are stored per vertex as uint16; this bound keeps the cast further down from
  // truncating.
  if (Skin.Joints.size() > std::numeric_limits<uint16>::max()) return Refuse("too many joints");

  // Bones in an order where each parent comes first: the skin's joints sorted by depth.
  const std::vector<int32> Parents = kelvo::animation::NodeParents(Doc);
  // Counts the steps up to the root. It ends only if the parent links hold no cycle.
  const auto Depth = [&](int32 Node) {
    int32 Levels = 0;
    for (int32 Up = Parents[static_cast<std::size_t>(Node)]; Up >= 0; Up = Parents[static_cast<std::size_t>(Up)])
      ++Levels;
    return Levels;
  };
  // Order maps bone to joint, BoneOfJoint maps joint to bone. A skin listing a child at depth 2
  // before its parent at depth 1 gives Order {1, 0}, and BoneOfJoint {1, 0}.
  std::vector<std::size_t> Order(Skin.Joints.size());
  for (std::size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  // An ancestor has a strictly smaller depth than its descendants, so it sorts first; joints of
  // equal depth keep the skin's order.
  std::stable_sort(Order.begin(), Order.end(),
                   [&](std::size_t A, std::size_t B) { return Depth(Skin.Joints[A]) < Depth(Skin.Joints[B]); });
  std::vector<int32> BoneOfJoint(Skin.Joints.size(), -1);
  for (std::size_t Bone = 0; Bone < Order.size(); ++Bone) BoneOfJoint[Order[Bone]] = static_cast<int32>(Bone);
  // The bone made from a node, or -1 when the node is no joint of this skin.
  const auto BoneOfNode = [&](int32 Node) {
    for (std::size_t J = 0; J < Skin.Joints.size(); ++J)
      if (Skin.Joints[J] == Node) return BoneOfJoint[J];
    return -1;
  };

  FReferenceSkeleton Skeleton;
  for (const std::size_t Joint : Order) {
    const int32 Node = Skin.Joints[Joint];
    FMeshBoneInfo Bone;
    Bone.Name = FName(kelvo::animation::JointName(Doc, Node));
    // Animation tracks find their bones by name, so a repeated name would be ambiguous. This also
    // catches a node listed twice in the skin.
    if (Skeleton.FindBoneIndex(Bone.Name) >= 0) return Refuse("two joints named " + Bone.Name.ToString());
    // The nearest ancestor that is a joint of this skin.
    for (int32 Up = Parents[static_cast<std::size_t>(Node)]; Up >= 0 && Bone.ParentIndex < 0;
         Up = Parents[static_cast<std::size_t>(Up)])
      Bone.ParentIndex = BoneOfNode(Up);
    Skeleton.Bones.push_back(Bone);
    Skeleton.RefPose.push_back(LocalPose(Doc.Nodes[static_cast<std::size_t>(Node)]));
  }

  // Stays at default-constructed matrices when the skin names no accessor.
  std::vector<FMatrix> InverseBinds(Skin.Joints.size());
  if (Skin.InverseBindMatrices >= 0) {
    if (Doc.Accessors[static_cast<std::size_t>(Skin.InverseBindMatrices)].Type != EAccessorType::Mat4)
      return Refuse("inverse bind matrices are not 4x4");
    TGltfResult<std::vector<float>> Values = ReadAccessorFloats(Doc, Skin.InverseBindMatrices);
    if (!Values) return Refuse(Values.Error());
    // The file lists these matrices in joint order, 16 floats each; the loop below files them
    // under bone order.
    if (Values.Value().size() != Skin.Joints.size() * 16) return Refuse("one inverse bind matrix per joint expected");
    for (std::size_t J = 0; J < Skin.Joints.size(); ++J)
      InverseBinds[static_cast<std::size_t>(BoneOfJoint[J])] = ToMatrix(&Values.Value()[J * 16]);
  }

  // The triangles of the mesh of the first node bound to this skin.
  const FMesh* Mesh = nullptr;
  // The search stops at the first match, so other meshes bound to the same skin are not read.
  for (const FNode& Node : Doc.Nodes)
    if (Node.Skin == SkinIndex && Node.Mesh >= 0) {
      Mesh = &Doc.Meshes[static_cast<std::size_t>(Node.Mesh)];
      break;
    }
  if (!Mesh) return Refuse("no mesh is bound to the skin");
  std::vector<FVector> NewVertices;
  std::vector<int32> NewTriangles;
  std::vector<std::array<uint16, 4>> NewIndices;
  std::vector<std::array<float, 4>> NewWeights;
  for (const FPrimitive& Primitive : Mesh->Primitives) {
    // Other modes are skipped rather than refused; a mesh made of nothing else fails the empty
    // check after the loop.
    if (Primitive.Mode != EPrimitiveMode::Triangles) continue;
    const int32 Positions = Primitive.FindAttribute("POSITION");
    const int32 Joints = Primitive.FindAttribute("JOINTS_0");
    const int32 Weights = Primitive.FindAttribute("WEIGHTS_0");
    if (Positions < 0 || Joints < 0 || Weights < 0) return Refuse("a primitive lacks POSITION, JOINTS_0 or WEIGHTS_0");
    TGltfResult<std::vector<float>> P = ReadAccessorFloats(Doc, Positions);
    TGltfResult<std::vector<uint32>> J = ReadAccessorUInts(Doc, Joints);
    TGltfResult<std::vector<float>> W = ReadAccessorFloats(Doc, Weights);
    TGltfResult<std::vector<uint32>> I = ReadPrimitiveIndices(Doc, Primitive);
    if (!P || !J || !W || !I) return Refuse(!P ? P.Error() : !J ? J.Error() : !W ? W.Error() : I.Error());
    // Three floats per position, four joints and four weights per vertex: 12 position floats mean
    // 4 vertices and 16 entries in each of the other two.
    const std::size_t Count = P.Value().size() / 3;
    if (P.Value().size() % 3 != 0 || J.Value().size() != Count * 4 || W.Value().size() != Count * 4)
      return Refuse("joints and weights do not match the positions");
    // Each primitive numbers its vertices from 0, so its indices shift by the vertices already
    // gathered: with 4 present, index 1 becomes 5.
    const std::size_t Base = NewVertices.size();
    if (Base + Count > std::size_t(std::numeric_limits<int32>::max())) return Refuse("too many vertices");
    for (std::size_t V = 0; V < Count; ++V) {
      NewVertices.emplace_back(P.Value()[V * 3], P.Value()[V * 3 + 1], P.Value()[V * 3 + 2]);
      std::array<uint16, 4> Bones{};
      std::array<float, 4> Share{};
      float Sum = 0;
      for (std::size_t K = 0; K < 4; ++K) {
        const uint32 Joint = J.Value()[V * 4 + K];
        Share[K] = W.Value()[V * 4 + K];
        if (!std::isfinite(Share[K]) || Share[K] < 0) return Refuse("a vertex weight is not a share");
        // An unused slot keeps bone 0 and weight 0. Its joint number is not checked, since it has
        // no influence.
        if (Share[K] == 0) continue;
        if (Joint >= Skin.Joints.size()) return Refuse("a vertex names a joint the skin does not have");
        // Vertices name positions in the skin's joint list, not bones, hence the map.
        Bones[K] = static_cast<uint16>(BoneOfJoint[Joint]);
        Sum += Share[K];
      }
      if (Sum <= 0) return Refuse("a vertex follows no joint");
      // Weights 2, 2, 0, 0 sum to 4 and become 0.5, 0.5, 0, 0. The check above rules out a
      // division by zero.
      for (float& S : Share) S /= Sum;
      NewIndices.push_back(Bones);
      NewWeights.push_back(Share);
    }
    if (I.Value().size() % 3 != 0) return Refuse("a triangle list is not whole triangles");
    for (const uint32 Index : I.Value()) {
      if (Index >= Count) return Refuse("a triangle names a vertex past the positions");
      NewTriangles.push_back(static_cast<int32>(Base + Index));
    }
  }
  if (NewTriangles.empty()) return Refuse("the skinned mesh has no triangles");

  RefSkeleton = std::move(Skeleton);
  InverseBindMatrices = std::move(InverseBinds);
  Vertices = std::move(NewVertices);
  Triangles = std::move(NewTriangles);
  BoneIndices = std::move(NewIndices);
  BoneWeights = std::move(NewWeights);
  return true;
}
