/*
 * Builds engine components, mesh sections, materials and textures from a glTF file. Import loads
 * the document, points Document at it, sizes the caches by glTF index and hands the root nodes to
 * ImportNodes. That flattens the hierarchy into a plan, queues embedded image decodes, reads the
 * planned primitives in parallel and then makes the components one by one in plan order. Meshes
 * pull in materials, materials pull in textures and textures pull in images, each looked up in its
 * cache first. Running totals of nodes, vertices and indices cap the work, so geometry must pass
 * the budget checks before it is added.
 */
#include "model/gltf/GltfImporter.h"

#include <algorithm>
#include <new>
#include <optional>
#include <span>

#include "engine/core/ConfinedFile.h"
#include "engine/core/Log.h"
#include "engine/framework/CineCameraComponent.h"
#include "engine/gltf/Reader.h"
#include "engine/gltf/Uri.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/gltf/GltfDocumentRules.h"
#include "model/gltf/GltfMaterial.h"
#include "model/gltf/GltfModelFiles.h"
#include "model/gltf/GltfPrimitive.h"
#include "model/gltf/GltfPrimitiveReads.h"
#include "model/gltf/GltfTransform.h"
#include "model/importer/ScopedDurationLog.h"
#include "session/materials/KelvoMaterialLookup.h"

KELVO_IMPLEMENT_CLASS(UGLTFImporter, "GLTFImporter", "/Script/KELVO")

namespace gltf = kelvo::gltf;
namespace gltfimport = kelvo::gltfimport;

namespace {

// Linear search, and the first spelling wins: with "Tex.png" in the list, adding "tex.PNG" changes
// nothing.
void AddOnceIgnoringCase(std::vector<FString>& List, const FString& Item) {
  for (const FString& Existing : List)
    if (kelvo::str::EqualsIgnoreCase(Existing, Item)) return;
  List.push_back(Item);
}

// A negative index counts as absent, so optional glTF references can be passed in without a test
// of their own.
template <class T>
bool InRange(int32 Index, const std::vector<T>& Items) {
  return Index >= 0 && std::size_t(Index) < Items.size();
}

// Returns false and leaves Out untouched for an unlisted value. SetTextureParameter ignores the
// result and relies on this: the texture then keeps the address mode it already had.
bool ToAddress(int32 Wrap, TextureAddress& Out) {
  switch (Wrap) {
    case 10497:
      Out = TextureAddress::TA_Wrap;
      return true;
    case 33071:
      Out = TextureAddress::TA_Clamp;
      return true;
    case 33648:
      Out = TextureAddress::TA_Mirror;
      return true;
    default:
      return false;
  }
}

// The bytes of a buffer view, or an empty span when the view does not lie in
// its loaded buffer.
std::span<const uint8> ViewBytes(const gltf::FDocument& Document, int32 ViewIndex) {
  if (!InRange(ViewIndex, Document.BufferViews)) return {};
  const gltf::FBufferView& View = Document.BufferViews[std::size_t(ViewIndex)];
  if (!InRange(View.Buffer, Document.Buffers)) return {};
  const std::span<const uint8> Data = Document.Buffers[std::size_t(View.Buffer)].Bytes();
  // Compares the length with what remains after the offset instead of adding the two, since a sum
  // of large values from the file could wrap round and pass. With 100 bytes loaded, offset 80 and
  // length 20 fits, length 21 does not. A view of length zero also gives an empty span, which
  // callers treat like a view outside its buffer.
  if (View.ByteOffset > Data.size() || View.ByteLength > Data.size() - View.ByteOffset) return {};
  return Data.subspan(std::size_t(View.ByteOffset), std::size_t(View.ByteLength));
}

// The base64 text of an embedded PNG or JPEG image URI, or nothing for any other URI.
std::optional<std::string_view> EmbeddedImagePayload(std::string_view Uri) {
  // The result is a view into Uri and lives no longer than it does. "data:image/png;base64,AAAA"
  // gives "AAAA". The prefix must match exactly, case included; substr clamps its length, so a
  // shorter URI simply compares unequal.
  for (std::string_view Prefix :
       {std::string_view("data:image/png;base64"), std::string_view("data:image/jpeg;base64")}) {
    if (Uri.substr(0, Prefix.size()) == Prefix) {
      // The comma after the prefix is skipped; a URI that ends at the prefix has no payload.
      return Uri.size() > Prefix.size() ? Uri.substr(Prefix.size() + 1) : std::string_view();
    }
  }
  // Nothing differs from an empty payload: an empty one still counts as embedded and is later
  // reported as bad base64, while nothing lets the caller go on to treat the URI as a file.
  return std::nullopt;
}

}  // namespace

TSet<FString> UGLTFImporter::GetSupportedExtensions() const {
  TSet<FString> Extensions;
  Extensions.Add("gltf");
  Extensions.Add("glb");
  return Extensions;
}

bool UGLTFImporter::Import() {
  FScopedDurationLog Timer(" UGLTFImporter::Import");
  gltf::TGltfResult<gltf::FDocument> Read = gltf::LoadFromFile(FileName, gltfimport::ImportReadOptions());
  if (!Read) {
    // assimp still reads glTF 1.0; the import goes on there.
    HandOffClass = Read.IsOlderVersion() ? FClassRegistry::Get().Find(FName("AssimpImporter")) : nullptr;
    if (HandOffClass)
      KELVO_LOG(LogKelvo, Log, "Handing %s to assimp: %s", FileName.c_str(), Read.Error().c_str());
    else
      KELVO_LOG(LogKelvo, Warning, "Cannot import %s: %s", FileName.c_str(), Read.Error().c_str());
    return false;
  }
  const gltf::FDocument& Loaded = Read.Value();
  // Tested before anything is recorded on the subject or created, so a refused file leaves no
  // partial model behind.
  if (const std::optional<FString> Missing = gltfimport::FirstUnsupportedRequiredExtension(Loaded)) {
    KELVO_LOG(LogKelvo, Warning, "Cannot import %s: it requires the glTF extension %s, which is not supported",
              FileName.c_str(), Missing->c_str());
    return false;
  }
  // Document points into the local Read, so it must not outlast this call. ClearDocument is
  // declared after Read and therefore destroyed before it, on every way out, exceptions included.
  Document = &Loaded;
  struct FClearDocument {
    const gltf::FDocument*& Pointer;
    std::unordered_map<int32, std::unique_ptr<gltfimport::FEmbeddedImageTask>>& Decodes;
    // Decodes nobody took are waited for here, while the buffers they read live.
    ~FClearDocument() {
      Decodes.clear();
      Pointer = nullptr;
    }
  } ClearDocument{Document, EmbeddedDecodes};
  // Needs Document, so it comes after the pointer is set.
  RecordModelBuffers();
  ConfineImagesToFolder = Loaded.RootFolder.empty() ? FString(".") : Loaded.RootFolder;
  // The caches run parallel to the document's arrays. They must have their full size before
  // ImportNodes, because StartEmbeddedDecodes indexes ImportedImagesDone with only the image array
  // checked. The separate done flags tell "not tried yet" from "tried and gave nothing", which a
  // null pointer alone cannot.
  ImportedMaterials.assign(Loaded.Materials.size(), nullptr);
  ImportedTextures.assign(Loaded.Textures.size(), nullptr);
  ImportedTexturesDone.assign(Loaded.Textures.size(), false);
  ImportedImages.assign(Loaded.Images.size(), nullptr);
  ImportedImagesDone.assign(Loaded.Images.size(), false);

  // Without a subject Parent stays null, and the root nodes are made but attached to nothing.
  USceneComponent* Parent = nullptr;
  if (Subject) Parent = Subject->GetOrientComponent() ? Subject->GetOrientComponent() : Subject->GetRootComponent();
  // Only running out of memory is turned into a failed import here; other exceptions pass through,
  // with ClearDocument still waiting for the decodes.
  try {
    ImportNodes(Parent, gltfimport::DefaultSceneNodes(Loaded));
  } catch (const std::bad_alloc&) {
    // What was made so far stays for the finishing pass.
    KELVO_LOG(LogKelvo, Warning, "Cannot import %s: out of memory", FileName.c_str());
    return false;
  }
  return true;
}

// Works in two passes: mark the materials used by the planned meshes, then collect the textures
// those materials name. The node index needs no check because PlanNodes admits only valid ones.
void UGLTFImporter::StartEmbeddedDecodes(const std::vector<FPlannedNode>& Plan) {
  std::vector<bool> MaterialUsed(Document->Materials.size(), false);
  for (const FPlannedNode& Planned : Plan) {
    const int32 Mesh = Document->Nodes[std::size_t(Planned.Node)].Mesh;
    if (!InRange(Mesh, Document->Meshes)) continue;
    for (const gltf::FPrimitive& Primitive : Document->Meshes[std::size_t(Mesh)].Primitives)
      if (InRange(Primitive.Material, MaterialUsed)) MaterialUsed[std::size_t(Primitive.Material)] = true;
  }
  std::vector<int32> Textures;
  for (std::size_t M = 0; M < MaterialUsed.size(); ++M) {
    if (!MaterialUsed[M]) continue;
    const gltf::FMaterial& Material = Document->Materials[M];
    for (const gltf::FTextureInfo* Info :
         {&Material.PbrMetallicRoughness.BaseColorTexture, &Material.PbrMetallicRoughness.MetallicRoughnessTexture,
          &Material.NormalTexture, &Material.OcclusionTexture, &Material.EmissiveTexture,
          Material.SpecularGlossiness ? &Material.SpecularGlossiness->DiffuseTexture : nullptr,
          Material.SpecularGlossiness ? &Material.SpecularGlossiness->SpecularGlossinessTexture : nullptr})
      if (Info && InRange(Info->Index, Document->Textures)) Textures.push_back(Info->Index);
  }
  // Textures may hold the same index twice, and several textures may share one image. The test on
  // EmbeddedDecodes therefore goes by image, so that each is queued once; an image already
  // imported is passed over too.
  for (const int32 TextureIndex : Textures) {
    const gltf::FTexture& Texture = Document->Textures[std::size_t(TextureIndex)];
    if (!InRange(Texture.Source, Document->Images) || EmbeddedDecodes.contains(Texture.Source) ||
        ImportedImagesDone[std::size_t(Texture.Source)])
      continue;
    const gltf::FImage& Image = Document->Images[std::size_t(Texture.Source)];
    gltfimport::FEmbeddedImageDecode Decode;
    if (Image.BufferView >= 0) {
      Decode.Bytes = ViewBytes(*Document, Image.BufferView);
      if (Decode.Bytes.empty()) continue;  // ImportImage warns
    } else if (const std::optional<std::string_view> Payload = EmbeddedImagePayload(Image.Uri)) {
      Decode.Base64 = *Payload;
      Decode.bBase64 = true;
    } else {
      continue;  // an image file: LoadImage decodes it in the background
    }
    // The task holds only views of the document's bytes or URI text, not copies. EmbeddedDecodes
    // owns it, and it must be taken or cleared before the document goes.
    auto Task = std::make_unique<gltfimport::FEmbeddedImageTask>(std::move(Decode));
    Task->StartBackgroundTask();
    EmbeddedDecodes.emplace(Texture.Source, std::move(Task));
  }
}

// An image named "Bark", if that name is free, becomes the object "Texture_Bark" and is listed in
// the subject's map under plain "Bark".
UTexture2D* UGLTFImporter::TextureFromEmbedded(FImageFilePixels&& Pixels, const gltf::FImage& Image, bool bSRGB) {
  const FString Name = MakeUniqueImageName(Image.Name.empty() ? FString("EmbeddedImage") : Image.Name);
  // Bytes of no known format, or that did not decode, give no texture.
  if (!Pixels.bKnownFormat || Pixels.BGRA.empty()) return nullptr;
  UTexture2D* Texture = CreateTexture(std::move(Pixels), FName("Texture_" + Name), bSRGB, nullptr);
  if (Texture && Subject) Subject->ImagePathToTextureMap.Add(Name, Texture);
  return Texture;
}

// Records only buffers that are files of their own: an empty URI or a data URI has no separate
// file to list. A path that does not resolve within the root folder, or fails the file check
// there, is left out without a warning.
void UGLTFImporter::RecordModelBuffers() {
  if (!Subject) return;
  for (const gltf::FBuffer& Buffer : Document->Buffers) {
    if (Buffer.Uri.empty() || gltf::IsDataUri(Buffer.Uri)) continue;
    const gltf::TGltfResult<FString> Path = gltf::ResolveConfinedPath(Document->RootFolder, Buffer.Uri);
    if (!Path || !kelvo::file::IsConfinedFile(Document->RootFolder, Path.Value())) continue;
    AddOnceIgnoringCase(Subject->ExtraModelLoadFiles, Path.Value());
  }
}

bool UGLTFImporter::TryGatherModelFiles(std::vector<FString>& ModelFiles, std::vector<FString>& TextureFiles,
                                        FString& OutError) {
  FScopedDurationLog Timer(" UGLTFImporter::GatherModelFiles");
  gltf::TGltfResult<gltfimport::FModelFileLists> Lists = gltfimport::GatherModelFileLists(FileName);
  if (!Lists) {
    OutError = Lists.Error();
    return false;
  }
  // The caller's lists are first touched here, after the whole gathering succeeded, which is what
  // keeps them unchanged on failure.
  for (const FString& Uri : Lists.Value().ModelFiles) AddOnceIgnoringCase(ModelFiles, Uri);
  for (const FString& Uri : Lists.Value().TextureFiles) AddOnceIgnoringCase(TextureFiles, Uri);
  return true;
}

void UGLTFImporter::GatherModelFiles(std::vector<FString>& ModelFiles, std::vector<FString>& TextureFiles) {
  // Cleared first so that the error and the flag describe the latest call and not an earlier one.
  GatherError.clear();
  bGatherFailed = !TryGatherModelFiles(ModelFiles, TextureFiles, GatherError);
  if (bGatherFailed)
    KELVO_LOG(LogKelvo, Warning, "Cannot list the files of %s: %s", FileName.c_str(), GatherError.c_str());
}

// With "Wheel" taken, the next requests for it give "Wheel_1" and "Wheel_2". NextSuffix remembers
// the last number tried per wanted name, so a thousand equal names do not each count up from 1.
// The loop is still needed, since a node may itself be called "Wheel_1"; that number is then
// passed over.
FName UGLTFImporter::UniqueNameIn(UObject* Outer, const FString& Wanted) {
  auto [Entry, bFirst] = NamesByOuter.try_emplace(Outer);
  FOuterNames& Names = Entry->second;
  // The walk over all objects is costly, so it runs once per outer, and not at all for components
  // this importer made: their names are tracked from their first child on.
  if (bFirst && !CreatedObjects.contains(Outer)) {
    FUObjectArray::Get().ForEachObject([&](UObject* Object) {
      if (Object->GetOuter() == Outer) Names.Used.Add(Object->GetName());
    });
  }
  FString Candidate = Wanted;
  if (Names.Used.Contains(Candidate)) {
    int32& Suffix = Names.NextSuffix.FindOrAdd(Wanted);
    do {
      Candidate = Wanted + "_" + std::to_string(++Suffix);
    } while (Names.Used.Contains(Candidate));
  }
  Names.Used.Add(Candidate);
  return FName(Candidate);
}

void UGLTFImporter::ImportNodes(USceneComponent* Parent, const std::vector<int32>& NodeIndices) {
  if (!Document) return;
  const std::vector<FPlannedNode> Plan = PlanNodes(NodeIndices);
  // Started before the mesh reads, which block until done, so that the decodes use that time as
  // well.
  StartEmbeddedDecodes(Plan);
  ReadMeshesAhead(Plan);
  std::vector<USceneComponent*> Made(Plan.size(), nullptr);
  // Made runs parallel to Plan. A parent stands before its children in the plan, so its component
  // already exists when a child asks for it.
  for (std::size_t I = 0; I < Plan.size(); ++I)
    Made[I] = ImportNode(Plan[I].Parent == PlanRoot ? Parent : Made[Plan[I].Parent], Plan[I].Node);
  MeshesAhead.clear();
  // Decodes no material took (its texture refused) end here, while the
  // document they read still lives.
  EmbeddedDecodes.clear();
}

std::vector<UGLTFImporter::FPlannedNode> UGLTFImporter::PlanNodes(const std::vector<int32>& NodeIndices) {
  // Depth first with an explicit stack, so a deep hierarchy cannot exhaust the
  // call stack; a node reached a second time (shared or cyclic) is skipped.
  std::vector<FPlannedNode> Plan;
  std::vector<bool> Visited(Document->Nodes.size(), false);
  std::vector<FPlannedNode> Pending;
  // Pushed in reverse because the stack hands back the last entry first. For roots 4 and 7, where
  // 4 has children 1 and 2, the plan is 4, 1, 2, 7, with parents PlanRoot, 0, 0, PlanRoot.
  for (auto It = NodeIndices.rbegin(); It != NodeIndices.rend(); ++It) Pending.push_back({PlanRoot, *It});
  while (!Pending.empty()) {
    const FPlannedNode Next = Pending.back();
    Pending.pop_back();
    // This check lets the later steps index Document->Nodes with planned nodes unchecked. An
    // invalid index is dropped without a warning.
    if (!InRange(Next.Node, Document->Nodes) || Visited[std::size_t(Next.Node)]) continue;
    Visited[std::size_t(Next.Node)] = true;
    if (ImportedNodes == MaxImportNodes) {
      KELVO_LOG(LogKelvo, Warning, "%s: more nodes than one import takes; the rest are skipped", FileName.c_str());
      break;
    }
    ++ImportedNodes;
    // Children refer to their parent by its position in the plan, not by its glTF node index.
    const std::size_t Here = Plan.size();
    Plan.push_back(Next);
    const std::vector<int32>& Children = Document->Nodes[std::size_t(Next.Node)].Children;
    for (auto It = Children.rbegin(); It != Children.rend(); ++It) Pending.push_back({Here, *It});
  }
  return Plan;
}

void UGLTFImporter::ReadMeshesAhead(const std::vector<FPlannedNode>& Plan) {
  // An import that ended for want of memory skips the clearing at the end of ImportNodes, and
  // entries left from it would be keyed by another document's mesh indices.
  MeshesAhead.clear();
  std::vector<int32> Order;
  for (const FPlannedNode& Planned : Plan) {
    const int32 Mesh = Document->Nodes[std::size_t(Planned.Node)].Mesh;
    if (!InRange(Mesh, Document->Meshes)) continue;
    if (MeshesAhead.try_emplace(Mesh).second) Order.push_back(Mesh);
  }
  // What a primitive may need at most, from its accessor counts alone: reads
  // stop where the import's budgets would, so a small file naming one large
  // accessor many times cannot make them allocate without bound.
  auto Bounds = [this](const gltf::FPrimitive& P) {
    auto CountOf = [this](int32 Index) {
      return InRange(Index, Document->Accessors) ? Document->Accessors[std::size_t(Index)].Count : uint64(0);
    };
    // Upper bounds, not exact sizes. A mode other than Triangles is allowed three indices per
    // value: a strip of 100 values is counted as 300, though it yields at most 98 triangles, or
    // 294 indices. Without normals the bound allows a vertex for every index.
    const uint64 Vertices = CountOf(P.FindAttribute("POSITION"));
    const uint64 Values = P.Indices >= 0 ? CountOf(P.Indices) : Vertices;
    const uint64 Indices = (P.Mode == gltf::EPrimitiveMode::Triangles ? 1 : 3) * Values;
    return std::pair(P.FindAttribute("NORMAL") >= 0 ? Vertices : std::max(Vertices, Indices), Indices);
  };
  // Local totals that start from what is already imported. They only decide what is read ahead;
  // ImportMesh adds the real sizes to the members later.
  uint64 Vertices = ImportedVertices, Indices = ImportedIndices;
  std::vector<gltfimport::FPrimitiveRead> Reads;
  std::vector<std::pair<int32, std::size_t>> Slots;
  for (const int32 Mesh : Order) {
    const std::vector<gltf::FPrimitive>& Primitives = Document->Meshes[std::size_t(Mesh)].Primitives;
    FMeshAhead& Ahead = MeshesAhead[Mesh];
    Ahead.Sections.resize(Primitives.size());
    Ahead.Warnings.resize(Primitives.size());
    Ahead.bRead.assign(Primitives.size(), false);
    Ahead.Made.assign(Primitives.size(), nullptr);
    Ahead.MadeCounts.assign(Primitives.size(), {0, 0});
    for (std::size_t I = 0; I < Primitives.size(); ++I) {
      const auto [NeedVertices, NeedIndices] = Bounds(Primitives[I]);
      // Subtracting from the maximum cannot wrap because the totals never pass it. A primitive
      // that does not fit keeps bRead false and is read by ImportMesh when its turn comes, while
      // smaller ones after it may still be read ahead.
      if (NeedVertices > MaxImportVertices - Vertices || NeedIndices > MaxImportIndices - Indices) continue;
      Vertices += NeedVertices;
      Indices += NeedIndices;
      gltfimport::FPrimitiveRead& Read = Reads.emplace_back();
      Read.Primitive = &Primitives[I];
      Read.Options = PrimitiveOptions(Primitives[I]);
      // Slots runs parallel to Reads and tells where each result belongs; the two must grow
      // together.
      Slots.emplace_back(Mesh, I);
    }
  }
  gltfimport::ReadPrimitivesInParallel(*Document, Reads);
  for (std::size_t R = 0; R < Reads.size(); ++R) {
    FMeshAhead& Ahead = MeshesAhead[Slots[R].first];
    Ahead.Sections[Slots[R].second] = std::move(Reads[R].Section);
    Ahead.Warnings[Slots[R].second] = std::move(Reads[R].Warning);
    // Set even when the read gave no section, so that ImportMesh logs the stored warning instead
    // of reading the primitive again.
    Ahead.bRead[Slots[R].second] = true;
  }
}

USceneComponent* UGLTFImporter::ImportNode(USceneComponent* Parent, int32 NodeIndex) {
  const gltf::FNode& Node = Document->Nodes[std::size_t(NodeIndex)];
  USceneComponent* Component = nullptr;
  // A mesh takes precedence over a camera on the same node. With an invalid mesh index the
  // component is still made, without sections, so that the node's children keep their place in the
  // hierarchy.
  if (Node.Mesh >= 0) {
    auto* Mesh = NewObject<UKelvoProceduralMeshComponent>(
        this, FName(MakeUniqueComponentName(Node.Name.empty() ? FString("Mesh") : Node.Name)));
    ImportMesh(Mesh, Node.Mesh);
    Component = Mesh;
  } else {
    UObject* Outer = Parent ? static_cast<UObject*>(Parent) : this;
    const char* Fallback = Node.Camera >= 0 ? "Camera" : Node.Skin >= 0 ? "Skin" : "Transform";
    const FName Name = UniqueNameIn(Outer, Node.Name.empty() ? FString(Fallback) : Node.Name);
    // The document's camera settings are not read.
    if (Node.Camera >= 0) {
      Component = NewObject<UCineCameraComponent>(Outer, Name);
    } else {
      Component = NewObject<USceneComponent>(Outer, Name);
    }
  }
  // Must happen before any child is named: UniqueNameIn then skips its walk over all objects for
  // this outer.
  CreatedObjects.insert(Component);
  Component->CreationMethod = EComponentCreationMethod::Instance;
  Component->SetRelativeTransform(gltfimport::ConvertNodeTransform(Node));
  if (Parent) Component->AttachToComponent(Parent, FAttachmentTransformRules::KeepRelativeTransform);
  ImportedComponents.push_back(Component);
  return Component;
}

gltfimport::FPrimitiveOptions UGLTFImporter::PrimitiveOptions(const gltf::FPrimitive& Primitive) const {
  gltfimport::FPrimitiveOptions Options = gltfimport::OptionsForMaterial(*Document, Primitive.Material);
  // What is left cannot wrap below zero, since ImportMesh adds to the totals only after checking
  // that the section fits.
  Options.MaxVertices = MaxImportVertices - ImportedVertices;
  Options.MaxIndices = MaxImportIndices - ImportedIndices;
  return Options;
}

void UGLTFImporter::ImportMesh(UKelvoProceduralMeshComponent* Component, int32 MeshIndex) {
  if (!Document || !Component) return;
  if (!InRange(MeshIndex, Document->Meshes)) {
    KELVO_LOG(LogKelvo, Warning, "Invalid mesh index %d in %s", MeshIndex, FileName.c_str());
    return;
  }
  const std::vector<gltf::FPrimitive>& Primitives = Document->Meshes[std::size_t(MeshIndex)].Primitives;
  const auto AheadIt = MeshesAhead.find(MeshIndex);
  // Null when the mesh was not read ahead, as in a direct call outside ImportNodes; each primitive
  // is then read on the spot.
  FMeshAhead* Ahead = AheadIt == MeshesAhead.end() ? nullptr : &AheadIt->second;
  for (std::size_t I = 0; I < Primitives.size(); ++I) {
    // The primitive's index is its section index, so skipped primitives leave gaps.
    if (Ahead && I < Ahead->Made.size() && Ahead->Made[I]) {
      // An earlier instance made this section: this one shares its data.
      const auto [Vertices, Indices] = Ahead->MadeCounts[I];
      // Shared sections still count in full for each instance. With the default limit of
      // 33,554,432 vertices, a mesh of 1,000,000 can appear 33 times before the next one is
      // skipped.
      if (Vertices > MaxImportVertices - ImportedVertices || Indices > MaxImportIndices - ImportedIndices) {
        KELVO_LOG(LogKelvo, Warning, "%s: more geometry than one import takes; mesh %d section %zu skipped",
                  FileName.c_str(), MeshIndex, I);
        continue;
      }
      ImportedVertices += Vertices;
      ImportedIndices += Indices;
      Component->SetSharedMeshSection(int32(I), Ahead->Made[I]);
      Component->SetMaterial(int32(I), ImportMaterial(Primitives[I].Material));
      continue;
    }
    FString Refusal;
    std::optional<gltfimport::FSectionData> Section;
    if (Ahead && I < Ahead->bRead.size() && Ahead->bRead[I]) {
      // Copied, not moved, so that every further instance of the mesh logs the same reason.
      Refusal = Ahead->Warnings[I];
      Section = std::move(Ahead->Sections[I]);
      // Moving from an optional leaves it engaged. Without the reset a later instance could take
      // the emptied section for a real one.
      Ahead->Sections[I].reset();
    } else {
      Section = gltfimport::ReadTrianglePrimitive(*Document, Primitives[I], PrimitiveOptions(Primitives[I]), &Refusal);
    }
    if (!Section) {
      if (!Refusal.empty())
        KELVO_LOG(LogKelvo, Warning, "%s: mesh %d primitive %zu is skipped: %s", FileName.c_str(), MeshIndex, I,
                  Refusal.c_str());
      continue;
    }
    // Tested again with the real sizes: reading ahead counted each mesh once, and repeated
    // instances may have used up the room since.
    if (Section->Vertices.size() > MaxImportVertices - ImportedVertices ||
        Section->Indices.size() > MaxImportIndices - ImportedIndices) {
      KELVO_LOG(LogKelvo, Warning, "%s: more geometry than one import takes; mesh %d section %zu skipped",
                FileName.c_str(), MeshIndex, I);
      // Kept for the next instance, which is told the same.
      if (Ahead && I < Ahead->bRead.size() && Ahead->bRead[I]) Ahead->Sections[I] = std::move(Section);
      continue;
    }
    ImportedVertices += Section->Vertices.size();
    ImportedIndices += Section->Indices.size();
    // Taken before the vectors are moved into the component, after which their sizes can no longer
    // be relied on.
    const std::pair<uint64, uint64> Counts(Section->Vertices.size(), Section->Indices.size());
    Component->CreateMeshSection(int32(I), std::move(Section->Vertices), std::move(Section->Indices));
    if (Ahead && I < Ahead->Made.size()) {
      Ahead->Made[I] = Component->GetSharedMeshSection(int32(I));
      Ahead->MadeCounts[I] = Counts;
    }
    Component->SetMaterial(int32(I), ImportMaterial(Primitives[I].Material));
  }
}

// Null for a primitive without a valid material. Only a made instance is cached, so a missing
// parent material is looked up and logged again at each use.
UMaterialInstanceDynamic* UGLTFImporter::ImportMaterial(int32 MaterialIndex) {
  if (!Document || !InRange(MaterialIndex, Document->Materials) || !InRange(MaterialIndex, ImportedMaterials)) {
    return nullptr;
  }
  if (UMaterialInstanceDynamic* Cached = ImportedMaterials[std::size_t(MaterialIndex)]) return Cached;
  const gltf::FMaterial& Material = Document->Materials[std::size_t(MaterialIndex)];
  IKelvoMaterialLookup* Materials = FindMaterialLookup(this);
  UMaterialInterface* Parent = Materials ? Materials->GetMaterial(FName(gltfimport::MaterialRowId(Material))) : nullptr;
  if (!Parent) {
    KELVO_LOG(LogKelvo, Warning, "No parent material %s for glTF material %d",
              gltfimport::MaterialRowId(Material).c_str(), MaterialIndex);
    return nullptr;
  }
  UObject* Outer = Subject ? static_cast<UObject*>(Subject) : this;
  const FName Name = UniqueNameIn(Outer, Material.Name.empty() ? FString("Material") : Material.Name);
  UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Parent, Outer, Name);
  if (!Instance) return nullptr;
  ImportedMaterials[std::size_t(MaterialIndex)] = Instance;
  gltfimport::ApplyMaterialParameters(
      *Instance, Material, [this, Instance](const FName& Parameter, const gltf::FTextureInfo& Reference, bool bSRGB) {
        SetTextureParameter(Instance, Parameter, Reference, bSRGB);
      });
  return Instance;
}

void UGLTFImporter::SetTextureParameter(UMaterialInstanceDynamic* Material, const FName& Parameter,
                                        const gltf::FTextureInfo& Reference, bool bSRGB) {
  if (!Document || !Material) return;
  const int32 Index = Reference.Index;
  if (InRange(Index, Document->Textures) && InRange(Index, ImportedTextures)) {
    const std::size_t Slot = std::size_t(Index);
    // The sampler is applied only on the first use of a texture; later uses take the cached
    // result, even if that is null.
    if (!ImportedTexturesDone[Slot]) {
      const gltf::FTexture& Texture = Document->Textures[Slot];
      UTexture2D* Image = ImportImage(Texture.Source, bSRGB);
      if (Image && InRange(Texture.Sampler, Document->Samplers)) {
        const gltf::FSampler& Sampler = Document->Samplers[std::size_t(Texture.Sampler)];
        ToAddress(Sampler.WrapS, Image->AddressX);
        ToAddress(Sampler.WrapT, Image->AddressY);
      }
      ImportedTextures[Slot] = Image;
      ImportedTexturesDone[Slot] = true;
    }
    if (UTexture2D* Cached = ImportedTextures[Slot]) Material->SetTextureParameterValue(Parameter, Cached);
  }
  // Applied whether or not the texture was found. For parameter "P", offset (0.5, 0) and scale (2,
  // 2) set the vector "POffsetAndScale" to (0.5, 0, 2, 2), and the rotation goes to the scalar
  // "PRotation".
  if (Reference.Transform) {
    const gltf::FTextureTransform& T = *Reference.Transform;
    const FString Base = Parameter.ToString();
    Material->SetVectorParameterValue(
        FName(Base + "OffsetAndScale"),
        FLinearColor(float(T.Offset[0]), float(T.Offset[1]), float(T.Scale[0]), float(T.Scale[1])));
    Material->SetScalarParameterValue(FName(Base + "Rotation"), float(T.Rotation));
  }
}

UTexture2D* UGLTFImporter::ImportImage(int32 ImageIndex, bool bSRGB) {
  if (!Document || !InRange(ImageIndex, Document->Images) || !InRange(ImageIndex, ImportedImages)) return nullptr;
  const std::size_t Slot = std::size_t(ImageIndex);
  if (ImportedImagesDone[Slot]) return ImportedImages[Slot];
  const gltf::FImage& Image = Document->Images[Slot];

  // The decode StartEmbeddedDecodes queued for this image, if any.
  std::unique_ptr<gltfimport::FEmbeddedImageTask> Queued;
  // Taking the task out of the map makes this call its owner. The wait must come before Pixels or
  // bBadBase64 is read, as the work may still be writing them.
  if (const auto Found = EmbeddedDecodes.find(ImageIndex); Found != EmbeddedDecodes.end()) {
    Queued = std::move(Found->second);
    EmbeddedDecodes.erase(Found);
    Queued->EnsureCompletion(true);
  }
  UTexture2D* Texture = nullptr;
  if (Image.BufferView >= 0) {
    const std::span<const uint8> Bytes = ViewBytes(*Document, Image.BufferView);
    if (Bytes.empty()) {
      KELVO_LOG(LogKelvo, Warning, "Image %d of %s lies outside its buffer", ImageIndex, FileName.c_str());
    } else {
      Texture = TextureFromEmbedded(Queued ? std::move(Queued->GetTask().Pixels) : FImageFilePixels::Decode(Bytes),
                                    Image, bSRGB);
    }
  } else if (const std::optional<std::string_view> Payload = EmbeddedImagePayload(Image.Uri)) {
    // With nothing queued, the same work runs here on the calling thread, so both ways report bad
    // base64 through the same flag.
    if (!Queued) {
      gltfimport::FEmbeddedImageDecode Decode;
      Decode.Base64 = *Payload;
      Decode.bBase64 = true;
      Queued = std::make_unique<gltfimport::FEmbeddedImageTask>(std::move(Decode));
      Queued->StartSynchronousTask();
    }
    if (Queued->GetTask().bBadBase64) {
      KELVO_LOG(LogKelvo, Warning, "Invalid buffer.uri value: malformed base64 (image %d of %s)", ImageIndex,
                FileName.c_str());
    } else {
      Texture = TextureFromEmbedded(std::move(Queued->GetTask().Pixels), Image, bSRGB);
    }
  } else if (!Image.Uri.empty()) {
    // Image files are read from the model's folder tree only.
    gltf::TGltfResult<FString> Path = gltf::ResolveConfinedPath(Document->RootFolder, Image.Uri);
    if (Path) {
      Texture = LoadImage(Path.Value(), bSRGB);
    } else {
      KELVO_LOG(LogKelvo, Warning, "Image %d of %s: %s", ImageIndex, FileName.c_str(), Path.Error().c_str());
    }
  }
  ImportedImages[Slot] = Texture;
  // Marked done after a failure too, so a bad image is tried and reported once, not for every
  // texture that names it.
  ImportedImagesDone[Slot] = true;
  return Texture;
}
