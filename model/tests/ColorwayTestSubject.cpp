/*
 * Builds a subject without running an importer, in steps that depend on each other: the library is
 * mounted, the model folder made, the meshes given their materials, and last the colourway is read
 * off those meshes. The subject records its uploads and colourway changes in its own vectors, and
 * TakeSaves empties the first as it counts. ReadFile and WriteFile go to the colourway file
 * directly, past the subject.
 */
#include "model/tests/ColorwayTestSubject.h"

#include "engine/core/FileHelper.h"
#include "engine/core/FileManager.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "model/colorways/MeshMaterialList.h"
#include "model/colorways/SectionMaterial.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace kelvo::test {

KELVO_IMPLEMENT_CLASS(ATestColorwaySubject, "TestColorwaySubject", "/Script/KELVOTests")

void ATestColorwaySubject::RegisterFunctions(UClass& Class) {
  // The function is registered on this class, so Self is one of its objects and the static_cast
  // holds.
  Class.AddFunction<void(UObject*, FString)>("UploadColorways", [](UObject* Self, FString Name) {
    static_cast<ATestColorwaySubject*>(Self)->Uploads.push_back(std::move(Name));
  });
}

void ColorwayTest::SetUp() {
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  Hub = Engine.Hub();
  ASSERT_NE(Hub, nullptr);
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-1");
  ASSERT_TRUE(FPackageName::RegisterMountPoint("/ColorwayLib/", KELVO_MODEL_TEST_DATA_DIR "/ColorwayLib/Content/"));
  ASSERT_FALSE(Temp.Get().empty());
  ASSERT_TRUE(IFileManager::Get().MakeDirectory(ModelFolder(), true));
  Subject = MakeSubject(ModelFolder() + "chair.fbx");
  ASSERT_NE(Subject, nullptr);
  // Body and Legs are told apart by position alone: the first mesh and the last, in the order
  // MakeSubject adds them.
  Body = Subject->FindComponentByClass<UKelvoProceduralMeshComponent>();
  Legs = Subject->GetComponents<UKelvoProceduralMeshComponent>().back();
  Embedded = Subject->FindColorway("Embedded");
}

// The mount is registered through a static call and would outlive the fixture.
void ColorwayTest::TearDown() { FPackageName::UnregisterMountPoint("/ColorwayLib/"); }

ATestColorwaySubject* ColorwayTest::MakeSubject(const FString& ModelFile) {
  auto* Made = Engine.GetWorld()->SpawnActor<ATestColorwaySubject>(ATestColorwaySubject::StaticClass());
  if (!Made) return nullptr;
  Made->ModelFileName = ModelFile;
  Made->bRunningCloudMachine = true;
  // The raw capture holds because the delegate is a member of the object it points to.
  Made->OnColorwayChanged.AddLambda([Made](UColorway* Colorway) { Made->Changes.push_back(Colorway); });
  AddMesh(Made, "Body", {"Lib:Red", "Lib:Blue"});
  AddMesh(Made, "Legs", {"Lib:Red"});
  // Has to follow both AddMesh calls, as it walks the meshes the actor has by then.
  MakeEmbedded(Made);
  return Made;
}

UKelvoProceduralMeshComponent* ColorwayTest::AddMesh(ASubjectActor* Owner, const FString& Name,
                                                     std::initializer_list<const char*> MaterialIds) {
  auto* Mesh = Owner->AddComponent<UKelvoProceduralMeshComponent>(FName(Name));
  int32 Index = 0;
  for (const char* Id : MaterialIds) {
    // A new instance for each slot: Body and Legs both use "Lib:Red", yet a parameter set on one
    // does not show on the other.
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Hub->GetMaterial(Id), Mesh);
    Instance->SetScalarParameterValue("RoughnessFactor", 0.8f);
    Mesh->SetMaterial(Index++, Instance);
  }
  return Mesh;
}

UColorway* ColorwayTest::MakeEmbedded(ASubjectActor* Owner) {
  auto* Made = NewObject<UColorway>(Owner, FName("Embedded"));
  Made->Name = "Embedded";
  Made->bReadOnly = true;
  for (UKelvoProceduralMeshComponent* Mesh : Owner->GetComponents<UKelvoProceduralMeshComponent>()) {
    auto* List = NewObject<UMeshMaterialList>(Made);
    List->MeshName = Mesh->GetName();
    for (int32 i = 0; i < Mesh->GetNumMaterials(); ++i) {
      auto* Instance = Cast<UMaterialInstanceDynamic>(Mesh->GetMaterial(i));
      // Skipping a slot would shift the later sections down; section and slot numbers agree here
      // because AddMesh fills each slot with a dynamic instance.
      if (!Instance) continue;
      auto* Section = NewObject<USectionMaterial>(List);
      // The library knows the parent material, not the instance made from it, so the id is looked
      // up by the parent.
      Section->MaterialID = Hub->FindMaterialID(Instance->GetParent());
      for (const auto& [Name, Value] : Instance->GetOverrides().Scalars) Section->OverriddenScalars.Add(Name, Value);
      for (const auto& [Name, Value] : Instance->GetOverrides().Vectors) Section->OverriddenVectors.Add(Name, Value);
      List->SectionMaterials.push_back(Section);
    }
    Made->MeshMaterialLists.push_back(List);
  }
  Owner->Colorways.push_back(Made);
  Owner->CurrentColorway = Made;
  return Made;
}

UMaterialInterface* ColorwayTest::Slot(const UKelvoProceduralMeshComponent* Mesh, int32 Index) const {
  return Mesh->GetMaterial(Index);
}

USectionMaterial* ColorwayTest::Section(UColorway* Colorway, std::size_t List, std::size_t Index) const {
  // For "Embedded", list 0 is Body and list 1 is Legs: (0, 1) is Body's blue section, while (1, 1)
  // is null because Legs has one slot.
  if (!Colorway || List >= Colorway->MeshMaterialLists.size()) return nullptr;
  const auto& Sections = Colorway->MeshMaterialLists[List]->SectionMaterials;
  return Index < Sections.size() ? Sections[Index] : nullptr;
}

TSharedPtr<FJsonObject> ColorwayTest::ReadFile() const {
  FString Text;
  if (!FFileHelper::LoadFileToString(Text, ColorwayFile())) return nullptr;
  return kelvo::json::ParseObject(Text);
}

bool ColorwayTest::WriteFile(const FString& Text) const { return FFileHelper::SaveStringToFile(Text, ColorwayFile()); }

std::size_t ColorwayTest::TakeSaves() {
  const std::size_t Count = Subject->Uploads.size();
  Subject->Uploads.clear();
  return Count;
}

}  // namespace kelvo::test
