#pragma once
// UGLTFImporter: reads a .gltf or .glb file into the subject actor. One
// component per node of the default scene, one mesh section per triangle
// primitive, one dynamic material instance per glTF material and one texture
// per glTF image, each made once and shared by everything that names it.

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Name.h"
#include "engine/gltf/Document.h"
#include "model/gltf/GltfEmbeddedImage.h"
#include "model/gltf/GltfPrimitive.h"
#include "model/importer/Importer.h"

class UKelvoProceduralMeshComponent;
class UMaterialInstanceDynamic;
class USceneComponent;
class UTexture2D;

class UGLTFImporter : public UImporter {
  KELVO_CLASS(UGLTFImporter, UImporter)

 public:
  TSet<FString> GetSupportedExtensions() const override;
  bool Import() override;
  // Leaves both lists as they were when the model cannot be read; DidGatherFail
  // and GetGatherError tell why.
  void GatherModelFiles(std::vector<FString>& ModelFiles, std::vector<FString>& TextureFiles) override;
  // The same, with the outcome: false (lists untouched) when the model cannot be read.
  bool TryGatherModelFiles(std::vector<FString>& ModelFiles, std::vector<FString>& TextureFiles, FString& OutError);
  bool DidGatherFail() const noexcept { return bGatherFailed; }
  const FString& GetGatherError() const noexcept { return GatherError; }

  void ImportNodes(USceneComponent* Parent, const std::vector<int32>& NodeIndices);
  void ImportMesh(UKelvoProceduralMeshComponent* Component, int32 MeshIndex);
  UMaterialInstanceDynamic* ImportMaterial(int32 MaterialIndex);
  void SetTextureParameter(UMaterialInstanceDynamic* Material, const FName& Parameter,
                           const kelvo::gltf::FTextureInfo& Reference, bool bSRGB);
  UTexture2D* ImportImage(int32 ImageIndex, bool bSRGB);

  // Nodes and sections past these totals are skipped (with a warning).
  uint64 MaxImportNodes = uint64(1) << 16;
  uint64 MaxImportVertices = uint64(1) << 25;
  uint64 MaxImportIndices = uint64(1) << 27;

  // Set during Import and GatherModelFiles only.
  const kelvo::gltf::FDocument* Document = nullptr;
  // Indexed by glTF index; a null entry that is marked done was tried and gave nothing.
  std::vector<UMaterialInstanceDynamic*> ImportedMaterials;
  std::vector<UTexture2D*> ImportedTextures;
  std::vector<UTexture2D*> ImportedImages;

 private:
  // Names given inside one outer during this import (and those it held before).
  struct FOuterNames {
    TSet<FString> Used;
    TMap<FString, int32> NextSuffix;
  };

  // A node to make, with the position in the plan of its parent (-1: the
  // parent ImportNodes was given).
  struct FPlannedNode {
    std::size_t Parent;
    int32 Node;
  };
  static constexpr std::size_t PlanRoot = ~std::size_t(0);
  std::vector<FPlannedNode> PlanNodes(const std::vector<int32>& NodeIndices);
  // Reads the primitives of every mesh the plan uses at once on the thread
  // pool, in order of first use, as far as the geometry budgets reach.
  void ReadMeshesAhead(const std::vector<FPlannedNode>& Plan);
  // The primitive's options, its reads held to what is left of the budgets.
  kelvo::gltfimport::FPrimitiveOptions PrimitiveOptions(const kelvo::gltf::FPrimitive& Primitive) const;
  USceneComponent* ImportNode(USceneComponent* Parent, int32 NodeIndex);
  void RecordModelBuffers();
  // Queues the decode of every embedded image that a material of the planned
  // meshes samples, so that they run beside each other and beside the mesh
  // reads; ImportImage takes them. Images nothing imported uses are not decoded.
  void StartEmbeddedDecodes(const std::vector<FPlannedNode>& Plan);
  UTexture2D* TextureFromEmbedded(FImageFilePixels&& Pixels, const kelvo::gltf::FImage& Image, bool bSRGB);
  // Wanted, or Wanted_1, Wanted_2 … when Outer already holds that name; kept
  // here so that naming stays linear in the number of nodes.
  FName UniqueNameIn(UObject* Outer, const FString& Wanted);

  std::unordered_map<const UObject*, FOuterNames> NamesByOuter;
  std::unordered_set<const UObject*> CreatedObjects;
  // Every node is a component, and renders copy an instanced mesh per node: a
  // small file could otherwise ask for more than memory or time allow.
  uint64 ImportedNodes = 0;
  uint64 ImportedVertices = 0;
  uint64 ImportedIndices = 0;

  // Sections read ahead, by mesh: the mesh's first instance takes them over
  // and the others share the sections it made.
  struct FMeshAhead {
    std::vector<std::optional<kelvo::gltfimport::FSectionData>> Sections;
    std::vector<FString> Warnings;
    std::vector<bool> bRead;
    // Made by the first instance, with the vertex and index counts it was
    // read with (what each instance adds to the budgets).
    std::vector<std::shared_ptr<const FProcMeshSection>> Made;
    std::vector<std::pair<uint64, uint64>> MadeCounts;
  };
  std::unordered_map<int32, FMeshAhead> MeshesAhead;
  // Embedded image decodes by image index, alive during Import only (they
  // read the document's buffers).
  std::unordered_map<int32, std::unique_ptr<kelvo::gltfimport::FEmbeddedImageTask>> EmbeddedDecodes;

  std::vector<bool> ImportedTexturesDone;
  std::vector<bool> ImportedImagesDone;
  bool bGatherFailed = false;
  FString GatherError;
};
