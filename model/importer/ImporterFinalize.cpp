// The finishing pass every import ends with.

#include <algorithm>
#include <unordered_map>

#include "engine/framework/SceneComponent.h"
#include "engine/image/Material.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/colorways/Colorway.h"
#include "model/colorways/MeshMaterialList.h"
#include "model/colorways/SectionMaterial.h"
#include "model/importer/Importer.h"
#include "model/importer/ScopedDurationLog.h"
#include "session/materials/KelvoMaterialLookup.h"

// The order matters: RegisterComponents empties ImportedComponents, so the mesh and colourway
// passes must come before it. The wait comes last because the earlier steps need only texture
// pointers, which leaves the pool decoding while they run.
bool UImporter::Finalize() {
  {
    const FScopedDurationLog Duration(" Finalize Meshes");
    FinalizeMeshes();
  }
  {
    const FScopedDurationLog Duration(" Create Colorways");
    CreateColorways();
  }
  {
    const FScopedDurationLog Duration(" Register Components");
    RegisterComponents();
  }
  {
    const FScopedDurationLog Duration(" Wait for texture loading tasks");
    WaitForTextureLoadingTasks();
  }
  return true;
}

void UImporter::FinalizeMeshes() {
  // Only valid procedural meshes use up a number, starting at 1: a mesh, a plain scene component
  // and another mesh give 1 and 2.
  int32 Stencil = 1;
  for (USceneComponent* Component : ImportedComponents) {
    auto* Mesh = Cast<UKelvoProceduralMeshComponent>(Component);
    if (!::IsValid(Mesh)) continue;
    Mesh->StencilIndexToUse = Stencil++;
    // Sections were filled without per-section bookkeeping; bounds once here.
    Mesh->UpdateBounds();
  }
}

void UImporter::CreateColorways() {
  if (!::IsValid(Subject)) return;
  IKelvoMaterialLookup* Materials = FindMaterialLookup(this);
  auto* Embedded = NewObject<UColorway>(Subject, FName("Embedded"));
  if (!Embedded) return;
  Embedded->Name = "Embedded";
  Embedded->bReadOnly = true;
  // What a section copies from its instance, worked out once per instance:
  // the library lookup builds and compares object paths, and the override
  // maps hash every name (instances of one mesh name the same few materials).
  struct FSectionPrototype {
    FName MaterialID;
    TMap<FName, float> Scalars;
    TMap<FName, FLinearColor> Vectors;
    TMap<FName, UTexture2D*> Textures;
  };
  std::unordered_map<const UMaterialInterface*, FName> IdOfParent;
  std::unordered_map<const UMaterialInstanceDynamic*, FSectionPrototype> Prototypes;
  // Returns the cached entry, or fills a new one on the first sight of an instance. The reference
  // stays good while more instances are added, because unordered_map does not move its elements on
  // insertion.
  auto PrototypeOf = [&](const UMaterialInstanceDynamic& Instance) -> const FSectionPrototype& {
    auto [Entry, bNew] = Prototypes.try_emplace(&Instance);
    if (!bNew) return Entry->second;
    FSectionPrototype& Prototype = Entry->second;
    // A second cache keyed by parent, since different instances can share one: ten instances of
    // one parent cost a single FindMaterialID call. Without a lookup object the ID stays
    // NAME_None.
    auto [Id, bNewParent] = IdOfParent.try_emplace(Instance.GetParent(), NAME_None);
    if (bNewParent && Materials) Id->second = Materials->FindMaterialID(Instance.GetParent());
    Prototype.MaterialID = Id->second;
    const FMaterialParameters& Set = Instance.GetOverrides();
    for (const auto& [Name, Value] : Set.Scalars) Prototype.Scalars.Add(Name, Value);
    for (const auto& [Name, Value] : Set.Vectors) Prototype.Vectors.Add(Name, Value);
    // Overrides that are not a UTexture2D are left out, as the section's map holds only that type.
    for (const auto& [Name, Value] : Set.Textures)
      if (auto* Texture = Cast<UTexture2D>(Value)) Prototype.Textures.Add(Name, Texture);
    return Prototype;
  };

  for (USceneComponent* Component : ImportedComponents) {
    auto* Mesh = Cast<UKelvoProceduralMeshComponent>(Component);
    if (!::IsValid(Mesh)) continue;
    auto* List = NewObject<UMeshMaterialList>(Embedded);
    List->MeshName = Mesh->GetName();
    // Clamped before the cast, because a negative count would turn into a huge unsigned size.
    List->SectionMaterials.reserve(std::size_t(std::max(Mesh->GetNumMaterials(), 0)));
    for (int32 Slot = 0; Slot < Mesh->GetNumMaterials(); ++Slot) {
      auto* Instance = Cast<UMaterialInstanceDynamic>(Mesh->GetMaterial(Slot));
      if (!Instance) continue;
      const FSectionPrototype& Prototype = PrototypeOf(*Instance);
      auto* Section = NewObject<USectionMaterial>(List);
      Section->MaterialID = Prototype.MaterialID;
      // The three maps are copied from the shared prototype, so the prototype stays unchanged for
      // the next section that uses the same instance.
      Section->OverriddenScalars = Prototype.Scalars;
      Section->OverriddenVectors = Prototype.Vectors;
      Section->OverriddenTextures = Prototype.Textures;
      List->SectionMaterials.push_back(Section);
    }
    Embedded->MeshMaterialLists.push_back(List);
  }
  // The embedded colourway is listed and made current before LoadColorways runs, so that call
  // finds it already in place.
  Subject->Colorways.push_back(Embedded);
  Subject->CurrentColorway = Embedded;
  Subject->LoadColorways();
}

// Runs after FinalizeMeshes, so each mesh has its stencil number and bounds by the time it is
// registered. Clearing the list afterwards drops the importer's pointers to components it no
// longer works on.
void UImporter::RegisterComponents() {
  for (USceneComponent* Component : ImportedComponents)
    if (::IsValid(Component)) Component->RegisterComponent();
  ImportedComponents.clear();
}
