// The finishing pass every import ends with.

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
  // A library lookup builds and compares object paths: once per parent, not
  // once per section (instances of one mesh name the same few materials).
  std::unordered_map<const UMaterialInterface*, FName> IdOfParent;
  auto MaterialIdOf = [&](const UMaterialInterface* Parent) {
    auto [Entry, bNew] = IdOfParent.try_emplace(Parent, NAME_None);
    if (bNew && Materials) Entry->second = Materials->FindMaterialID(Parent);
    return Entry->second;
  };

  for (USceneComponent* Component : ImportedComponents) {
    auto* Mesh = Cast<UKelvoProceduralMeshComponent>(Component);
    if (!::IsValid(Mesh)) continue;
    auto* List = NewObject<UMeshMaterialList>(Embedded);
    List->MeshName = Mesh->GetName();
    for (int32 Slot = 0; Slot < Mesh->GetNumMaterials(); ++Slot) {
      auto* Instance = Cast<UMaterialInstanceDynamic>(Mesh->GetMaterial(Slot));
      if (!Instance) continue;
      auto* Section = NewObject<USectionMaterial>(List);
      Section->MaterialID = MaterialIdOf(Instance->GetParent());
      const FMaterialParameters& Set = Instance->GetOverrides();
      for (const auto& [Name, Value] : Set.Scalars) Section->OverriddenScalars.Add(Name, Value);
      for (const auto& [Name, Value] : Set.Vectors) Section->OverriddenVectors.Add(Name, Value);
      for (const auto& [Name, Value] : Set.Textures)
        if (auto* Texture = Cast<UTexture2D>(Value)) Section->OverriddenTextures.Add(Name, Texture);
      List->SectionMaterials.push_back(Section);
    }
    Embedded->MeshMaterialLists.push_back(List);
  }
  Subject->Colorways.push_back(Embedded);
  Subject->CurrentColorway = Embedded;
  Subject->LoadColorways();
}

void UImporter::RegisterComponents() {
  for (USceneComponent* Component : ImportedComponents)
    if (::IsValid(Component)) Component->RegisterComponent();
  ImportedComponents.clear();
}
