/*
 * Reads a model through assimp and rebuilds it as material instances and scene components.
 * Importing and gathering start with the same read, which leaves the scene in a member and the
 * companion files in a list. The scene belongs to a reader local to the call, so the helpers that
 * use it work only while that call runs. An import makes the materials first, because meshes look
 * them up by index, and then walks the node tree to create, place and attach components. Gathering
 * only lists files and makes no components or materials.
 */
#include "model/assimp/AssimpImporter.h"

#include <assimp/Importer.hpp>
#include <assimp/cimport.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/assimp/AssimpConversion.h"
#include "model/assimp/AssimpModelFiles.h"
#include "model/assimp/ImporterIOSystem.h"
#include "model/importer/ScopedDurationLog.h"

KELVO_IMPLEMENT_CLASS(UAssimpImporter, "AssimpImporter", "/Script/KELVO")

namespace {

// Tangent space, triangulation, smooth normals and mesh optimisation.
constexpr unsigned ReadFlags = 0x200049;

// The texture types whose files travel with the model, in listing order.
constexpr aiTextureType GatheredTextureTypes[] = {
    aiTextureType_DIFFUSE, aiTextureType_SPECULAR, aiTextureType_SHININESS,         aiTextureType_EMISSIVE,
    aiTextureType_HEIGHT,  aiTextureType_NORMALS,  aiTextureType_AMBIENT_OCCLUSION, aiTextureType_OPACITY};

// Reads the importer's model through an I/O system that records what it opens.
const aiScene* ReadModel(Assimp::Importer& Reader, UAssimpImporter& Importer) {
  // The reader takes ownership of the handler and deletes it, so nothing here frees it.
  Reader.SetIOHandler(new FImporterIOSystem(Importer));
  Importer.OpenedFiles.clear();
  const aiScene* Read = Reader.ReadFile(Importer.FileName, ReadFlags);
  const char* Error = Reader.GetErrorString();
  // An error text rejects the read even if a scene came back, so callers need to test for null
  // only.
  if (!Read || (Error && *Error)) {
    KELVO_LOG(LogKelvo, Warning, "Cannot import %s: %s", Importer.FileName.c_str(),
              Error && *Error ? Error : "unreadable");
    return nullptr;
  }
  return Read;
}

// Forgets the scene when the assimp importer that owns it goes.
struct FSceneScope {
  // A reference to the importer's member, not a copy of it. The scope is declared after the reader
  // and so destroyed before it, which means the member is already null when the reader frees the
  // scene.
  const aiScene*& Scene;
  ~FSceneScope() { Scene = nullptr; }
};

// Returns the path as the model writes it, or an empty string when the material has no such
// texture.
FString TexturePath(const aiMaterial& Material, aiTextureType Type, unsigned Index) {
  aiString Path;
  if (aiGetMaterialTexture(&Material, Type, Index, &Path) != aiReturn_SUCCESS) return FString();
  return FString(Path.C_Str(), Path.length);
}

// Wanted itself while no object of that name lives in Outer.
FName UniqueNameIn(const UClass* Class, const FName& Wanted, const UObject* Outer) {
  return FUObjectArray::Get().FindObject(Outer, Wanted) ? FUObjectArray::Get().MakeUniqueName(Class, Wanted, Outer)
                                                        : Wanted;
}

// Tells whether this instance already has its own texture for the parameter. Callers use it to let
// the first texture that loads win.
bool HasOverriddenTexture(const UMaterialInstanceDynamic& Instance, const FName& Parameter) {
  return Instance.GetOverrides().Textures.Contains(Parameter);
}

}  // namespace

// These are paths only; the parent materials are loaded when ImportMaterials asks for them.
UAssimpImporter::UAssimpImporter()
    : OpaqueMaterial("/glTF/Materials/M_glTF_Opaque"), BlendMaterial("/glTF/Materials/M_glTF_Blend") {}

// Strips each "*." and splits at the semicolons: "*.3ds;*.obj" becomes "3ds;obj" and then the two
// entries "3ds" and "obj". Empty pieces are skipped, so an empty list gives an empty set.
TSet<FString> UAssimpImporter::GetSupportedExtensions() const {
  aiString List;
  aiGetExtensionList(&List);
  FString Text(List.C_Str(), List.length);
  // "*.3ds;*.obj;..." in any letter case.
  for (std::size_t At = 0; (At = kelvo::str::FindIgnoreCase(Text, "*.", At)) != FString::npos;) Text.erase(At, 2);
  TSet<FString> Extensions;
  std::size_t Start = 0;
  while (Start <= Text.size()) {
    std::size_t End = Text.find(';', Start);
    if (End == FString::npos) End = Text.size();
    if (End > Start) Extensions.Add(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Extensions;
}

bool UAssimpImporter::Import() {
  const FScopedDurationLog Timer(" UAssimpImporter::Import");
  Assimp::Importer Reader;
  const FSceneScope ForgetScene{Scene};
  {
    const FScopedDurationLog ReadTimer("  ReadFile");
    Scene = ReadModel(Reader, *this);
  }
  // Handed over before the scene is tested, so the subject also learns which companions a failed
  // read had opened.
  if (Subject) Subject->ExtraModelLoadFiles = OpenedFiles;
  OpenedFiles.clear();
  if (!Scene) return false;

  try {
    {
      const FScopedDurationLog MaterialsTimer("  ImportMaterials");
      // Must run before the nodes: a mesh whose material index is not yet in Materials would get
      // no material.
      ImportMaterials();
    }
    {
      // Embedded textures are not imported: images come from files only.
      const FScopedDurationLog TexturesTimer("  ImportTextures");
    }
    const FScopedDurationLog NodesTimer("  ImportSceneNodes");
    USceneComponent* Parent = nullptr;
    // Nodes hang below the orientation component if there is one, otherwise below the root.
    // Without a subject the parent is null and top-level components stay unattached.
    if (Subject) Parent = Subject->GetOrientComponent() ? Subject->GetOrientComponent() : Subject->GetRootComponent();
    ImportSceneNodes(Scene->mRootNode, Parent);
  } catch (const std::bad_alloc&) {
    // What was made so far stays for the finishing pass.
    KELVO_LOG(LogKelvo, Warning, "Cannot import %s: out of memory", FileName.c_str());
    return false;
  }
  return true;
}

// Runs its own read, independent of Import. ModelFiles is replaced even when the read fails, while
// TextureFiles is appended to, and a texture used by several materials is listed once for each
// use.
void UAssimpImporter::GatherModelFiles(std::vector<FString>& ModelFiles, std::vector<FString>& TextureFiles) {
  const FScopedDurationLog Timer(" UAssimpImporter::GatherModelFiles");
  Assimp::Importer Reader;
  const FSceneScope ForgetScene{Scene};
  {
    const FScopedDurationLog ReadTimer("  ReadFile");
    Scene = ReadModel(Reader, *this);
  }
  ModelFiles = OpenedFiles;
  OpenedFiles.clear();
  if (!Scene) return;
  for (unsigned M = 0; M < Scene->mNumMaterials; ++M) {
    const aiMaterial* Material = Scene->mMaterials[M];
    if (!Material) continue;
    for (const aiTextureType Type : GatheredTextureTypes) {
      const unsigned Count = aiGetMaterialTextureCount(Material, Type);
      for (unsigned I = 0; I < Count; ++I) {
        const FString Path = TexturePath(*Material, Type, I);
        if (kelvo::assimpimport::IsTextureFileInModelTree(FileName, Path)) TextureFiles.push_back(Path);
      }
    }
  }
}

// Pushes exactly one entry per scene material, null included, because a mesh's material index is
// used directly as an index into Materials.
void UAssimpImporter::ImportMaterials() {
  const unsigned Count = Scene->mMaterials ? Scene->mNumMaterials : 0;
  for (unsigned I = 0; I < Count; ++I) {
    const aiMaterial* Material = Scene->mMaterials[I];
    UMaterialInterface* Parent = nullptr;
    if (Material) {
      // One opacity texture reference is enough to choose the blend parent, whether or not its
      // image can be loaded later.
      const bool bBlend = aiGetMaterialTextureCount(Material, aiTextureType_OPACITY) > 0;
      Parent = Cast<UMaterialInterface>((bBlend ? BlendMaterial : OpaqueMaterial).TryLoad());
    }
    if (!Parent) {
      Materials.push_back(nullptr);
      continue;
    }
    // The subject owns the instances when there is one. Names are made unique within that owner,
    // so a material whose name is already taken there gets a new one instead of colliding with the
    // existing object.
    UObject* Outer = Subject ? static_cast<UObject*>(Subject) : this;
    const aiString Name = Material->GetName();
    const FName Wanted(Name.length ? FString(Name.C_Str(), Name.length) : FString("Material"));
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(
        Parent, Outer, UniqueNameIn(UMaterialInstanceDynamic::StaticClass(), Wanted, Outer));
    Materials.push_back(Instance);
    if (!Instance) continue;

    SetColorParameter(*Material, *Instance, "$clr.diffuse", 0, 0, "BaseColor");
    SetTextureParameter(*Material, *Instance, aiTextureType_DIFFUSE, "BaseColorMap");
    SetColorParameter(*Material, *Instance, "$clr.specular", 0, 0, "SpecularColor");
    SetTextureParameter(*Material, *Instance, aiTextureType_SPECULAR, "SpecularMap");
    SetTextureParameter(*Material, *Instance, aiTextureType_SHININESS, "MetallicRoughnessMap");
    SetColorParameter(*Material, *Instance, "$clr.emissive", 0, 0, "EmissiveColor");
    SetTextureParameter(*Material, *Instance, aiTextureType_EMISSIVE, "EmissiveMap");
    SetTextureParameter(*Material, *Instance, aiTextureType_HEIGHT, "HeightTexture");
    SetTextureParameter(*Material, *Instance, aiTextureType_NORMALS, "NormalMap");
    SetTextureParameter(*Material, *Instance, aiTextureType_AMBIENT_OCCLUSION, "OcclusionMap");
    SetColorParameter(*Material, *Instance, "$clr.transparent", 0, 0, "TransparencyColor");
    SetTextureParameter(*Material, *Instance, aiTextureType_OPACITY, "TransparencyFactorTexture");
    // Counts down in scene order: of three materials, the first gets 2 and the last 0.
    Instance->SetScalarParameterValue(MakeParameterName("MaterialIndex"), float(Count - 1 - I));

    // Comes after the texture calls above, because the bump entry below may fill NormalMap only if
    // they left it unset.
    for (unsigned P = 0; P < Material->mNumProperties; ++P) {
      const aiMaterialProperty* Property = Material->mProperties[P];
      if (!Property || !Property->mData || Property->mDataLength == 0) continue;
      const char* Key = Property->mKey.C_Str();
      if (Property->mType == aiPTI_Float && kelvo::str::EqualsIgnoreCase(Key, "$mat.shininess") &&
          Property->mDataLength >= 4) {
        float Shininess = 0;
        // The property data is a raw byte buffer, so the float is copied out rather than read
        // through a cast pointer. The factor below is 1/4096: a shininess of 1024 gives roughness
        // 0.75, and a negative one is clamped to 1.
        std::memcpy(&Shininess, Property->mData, sizeof Shininess);
        // Exporters write shininess up to 4096; anything beyond is fully smooth.
        const float Roughness = std::clamp(1.0f - Shininess * 0.000244140625f, 0.0f, 1.0f);
        Instance->SetScalarParameterValue(MakeParameterName("RoughnessFactor"), Roughness);
      } else if (Property->mType == aiPTI_Float && kelvo::str::FindIgnoreCase(Key, "uvtrafo") != FString::npos &&
                 Property->mDataLength >= 20) {
        // Five floats are the 20 bytes tested above. The key is matched by a part of its name, so
        // several properties can qualify, and the last one in property order sets the parameter.
        float Values[5] = {};
        std::memcpy(Values, Property->mData, sizeof Values);
        // Translation and scaling; the rotation has no parameter.
        Instance->SetVectorParameterValue(MakeParameterName("UVTransform"),
                                          FLinearColor(Values[0], Values[1], Values[2], Values[3]));
      } else if (Property->mType == aiPTI_String && kelvo::str::EqualsIgnoreCase(Key, "$raw.Bump|file")) {
        aiString Path;
        // The property's own key, semantic and index are passed back, so the lookup addresses this
        // very entry.
        if (Material->Get(Key, Property->mSemantic, Property->mIndex, Path) == aiReturn_SUCCESS &&
            !HasOverriddenTexture(*Instance, MakeParameterName("NormalMap")))
          SetTextureParameterFromPath(*Instance, "NormalMap", FString(Path.C_Str(), Path.length), false);
      }
    }
  }
}

// A colour the material lacks is not set at all, which leaves the parent material's value in
// force. Alpha is fixed at 1 because the colour is read as three components.
void UAssimpImporter::SetColorParameter(const aiMaterial& Material, UMaterialInstanceDynamic& Instance, const char* Key,
                                        unsigned Type, unsigned Index, const char* Parameter) {
  aiColor3D Color;
  if (Material.Get(Key, Type, Index, Color) != aiReturn_SUCCESS) return;
  Instance.SetVectorParameterValue(MakeParameterName(Parameter), FLinearColor(Color.r, Color.g, Color.b, 1.0f));
}

// Tries the textures of this type in order until one is set: if the first cannot be loaded, the
// second gets its turn. A parameter that already has a texture is left alone. Only diffuse images
// are loaded as sRGB; the others are treated as linear data.
void UAssimpImporter::SetTextureParameter(const aiMaterial& Material, UMaterialInstanceDynamic& Instance,
                                          int TextureType, const char* Parameter) {
  const auto Type = static_cast<aiTextureType>(TextureType);
  const unsigned Count = aiGetMaterialTextureCount(&Material, Type);
  const FName Name = MakeParameterName(Parameter);
  for (unsigned I = 0; I < Count && !HasOverriddenTexture(Instance, Name); ++I)
    SetTextureParameterFromPath(Instance, Parameter, TexturePath(Material, Type, I), Type == aiTextureType_DIFFUSE);
}

void UAssimpImporter::SetTextureParameterFromPath(UMaterialInstanceDynamic& Instance, const char* Parameter,
                                                  const FString& Path, bool bSRGB) {
  // assimp writes a reference to an embedded texture as "*" and a number, which names no file.
  if (Path.empty() || Path.front() == '*') return;
  // A texture named outside the model's folder tree is looked for beside the model only.
  const FString Below = kelvo::assimpimport::PathBelowModelFolder(FileName, Path);
  // For a model /m/car.obj, /m/tex/a.png gives "/tex/a.png" and, without its slash, tex/a.png.
  // /other/wood.png lies outside the folder and is reduced to wood.png.
  const FString Confined = Below.empty() ? FPaths::GetCleanFilename(Path) : Below.substr(1);
  if (Confined.empty()) return;
  if (UTexture2D* Texture = LoadImage(Confined, bSRGB))
    Instance.SetTextureParameterValue(MakeParameterName(Parameter), Texture);
}

// The name is claimed before it is returned, so each call yields a different one. Counting
// restarts at 0 and skips names that nodes brought themselves: for nodes N, N_0 and N, the third
// becomes N_1.
FString UAssimpImporter::NextNodeName(const FString& Name) {
  // The engine's numbering: the first repeat of N is N_0, then N_1.
  FString Candidate = Name;
  for (int32 Number = 0; UsedNodeNames.Contains(Candidate); ++Number) Candidate = Name + "_" + std::to_string(Number);
  UsedNodeNames.Add(Candidate);
  return Candidate;
}

void UAssimpImporter::ImportSceneNodes(const aiNode* Root, USceneComponent* Parent) {
  // Depth first with an explicit stack, so a deep hierarchy cannot exhaust the call stack.
  std::vector<std::pair<const aiNode*, USceneComponent*>> Pending;
  if (Root) Pending.emplace_back(Root, Parent);
  while (!Pending.empty()) {
    // Copied out by value, since the pop destroys the stack entry and the pushes below may move
    // the others.
    const auto [Node, NodeParent] = Pending.back();
    Pending.pop_back();
    // A node without meshes parents its children; a mesh node's children share its parent.
    USceneComponent* ChildParent = ImportSceneNode(*Node, NodeParent);
    if (!Node->mChildren) continue;
    // Pushed last to first so that the first child is popped first. Nodes are then visited, and
    // repeated names numbered, in the file's order.
    for (unsigned I = Node->mNumChildren; I-- > 0;)
      if (Node->mChildren[I]) Pending.emplace_back(Node->mChildren[I], ChildParent);
  }
}

// Makes one component per valid mesh, or a single plain component for a node without meshes, and
// returns the parent for the node's children. If none of a node's mesh indices is valid, nothing
// is made and the children still go to Parent.
USceneComponent* UAssimpImporter::ImportSceneNode(const aiNode& Node, USceneComponent* Parent) {
  const FString NodeName = NextNodeName(FString(Node.mName.C_Str(), Node.mName.length));
  std::vector<USceneComponent*> Made;
  USceneComponent* ChildParent = Parent;
  const unsigned NumMeshes = (Node.mMeshes && Scene->mMeshes) ? Node.mNumMeshes : 0;
  if (NumMeshes > 0) {
    for (unsigned I = 0; I < NumMeshes; ++I) {
      const unsigned MeshIndex = Node.mMeshes[I];
      const aiMesh* Mesh = MeshIndex < Scene->mNumMeshes ? Scene->mMeshes[MeshIndex] : nullptr;
      if (!Mesh) continue;
      // The importer is the outer of the mesh components, so it has to live as long as they do.
      auto* Component = NewObject<UKelvoProceduralMeshComponent>(
          this, FName(MakeUniqueComponentName(NodeName.empty() ? FString("Mesh") : NodeName)));
      if (!Component) continue;
      Component->CreationMethod = EComponentCreationMethod::Instance;
      const kelvo::assimpimport::FMeshSectionData Section = kelvo::assimpimport::ConvertMesh(*Mesh, Scale);
      const std::vector<FVector2D> NoUVs;
      Component->CreateMeshSection(0, Section.Vertices, Section.Triangles, Section.Normals, Section.UV0, NoUVs, NoUVs,
                                   NoUVs, Section.Colors, Section.Tangents);
      // A null entry or an index out of range leaves the component without an assigned material.
      if (Mesh->mMaterialIndex < Materials.size() && Materials[Mesh->mMaterialIndex])
        Component->SetMaterial(0, Materials[Mesh->mMaterialIndex]);
      Made.push_back(Component);
    }
  } else {
    // Plain nodes are owned by their parent component, so their names need to be unique only
    // within that parent.
    UObject* Outer = Parent ? static_cast<UObject*>(Parent) : this;
    const FName Wanted(NodeName.empty() ? FString("Node") : NodeName);
    if (auto* Component =
            NewObject<USceneComponent>(Outer, UniqueNameIn(USceneComponent::StaticClass(), Wanted, Outer))) {
      Component->CreationMethod = EComponentCreationMethod::Instance;
      Made.push_back(Component);
      ChildParent = Component;
    }
  }

  float RowMajor[16];
  const aiMatrix4x4& M = Node.mTransformation;
  const float* Rows[4] = {M[0], M[1], M[2], M[3]};
  // Flattened row by row, as ConvertNodeTransform expects: the translation lands at 3, 7 and 11.
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) RowMajor[R * 4 + C] = Rows[R][C];
  const FTransform Relative = kelvo::assimpimport::ConvertNodeTransform(RowMajor);
  // All meshes of one node are siblings with the same transform. Attaching keeps the relative
  // values, so the node's local transform is taken as relative to Parent.
  for (USceneComponent* Component : Made) {
    Component->SetRelativeTransform(Relative);
    if (Parent) Component->AttachToComponent(Parent, FAttachmentTransformRules::KeepRelativeTransform);
    ImportedComponents.push_back(Component);
  }
  return ChildParent;
}
