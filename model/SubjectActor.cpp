/*
 * Holds the scene side of a loaded model: a root, a turntable below it and an orient component
 * below that, under which the model's own components hang. The constructor ends in Clear, so a new
 * actor and an emptied one share the same starting state. Tick passes time to a directory watcher
 * until EndPlay gives up the watch. The rest supplies the open-file dialog with its filter, and
 * reports the material slots and filled sections of the mesh components.
 */
#include "model/SubjectActor.h"

#include "desktop/KDesktopPlatformModule.h"
#include "engine/core/Paths.h"
#include "engine/image/Texture.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/importer/Importer.h"
#include "session/KelvoSubsystem.h"

KELVO_IMPLEMENT_CLASS(ASubjectActor, "SubjectActor", "/Script/KELVO")

ASubjectActor::ASubjectActor() {
  PrimaryActorTick.bCanEverTick = true;
  auto* Root = AddComponent<USceneComponent>(FName("Root"));
  Root->SetMobility(EComponentMobility::Movable);
  SetRootComponent(Root);
  TurntableComp = AddComponent<USceneComponent>(FName("TurntableComp"));
  TurntableComp->SetupAttachment(Root);
  OrientComp = AddComponent<USceneComponent>(FName("OrientComponent"));
  OrientComp->SetupAttachment(TurntableComp);
  // The turn sits on the orient component and not on the turntable, so setting the turntable's own
  // rotation does not undo it. Clear resets only the location, so the 90 degrees last from model
  // to model.
  OrientComp->SetRelativeRotation(FRotator(0, 90, 0));
  Clear(true);
}

// EndPlay has already given up the watch.
ASubjectActor::~ASubjectActor() = default;

void ASubjectActor::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("ImportScene", &ASubjectActor::ImportScene);
  Class.AddMemberFunction("Clear", &ASubjectActor::Clear);
  Class.AddMemberFunction("GetModelFileName", &ASubjectActor::GetModelFileName);
  Class.AddMemberFunction("GetModelOpenFileName", &ASubjectActor::GetModelOpenFileName);
  Class.AddMemberFunction("GetSupportedExtensions", &ASubjectActor::GetSupportedExtensions);
  Class.AddMemberFunction("IsLoading", &ASubjectActor::IsLoading);
  Class.AddMemberFunction("GetTurntableComponent", &ASubjectActor::GetTurntableComponent);
  Class.AddMemberFunction("GetOrientComponent", &ASubjectActor::GetOrientComponent);
  Class.AddMemberFunction("GetImportOffset", &ASubjectActor::GetImportOffset);
  Class.AddMemberFunction("GetImportScale", &ASubjectActor::GetImportScale);
  Class.AddMemberFunction("GetLocOffsetFromOrigin", &ASubjectActor::GetLocOffsetFromOrigin);
  Class.AddMemberFunction("GetIsSmartOrigin", &ASubjectActor::GetIsSmartOrigin);
  Class.AddMemberFunction("SetCompRelativeRotationExact", &ASubjectActor::SetCompRelativeRotationExact);
  Class.AddMemberFunction("GetWorldBounds", &ASubjectActor::GetWorldBounds);
  Class.AddMemberFunction("BoundsToWorld", &ASubjectActor::BoundsToWorld);
  Class.AddMemberFunction("WorldToBounds", &ASubjectActor::WorldToBounds);
  Class.AddMemberFunction("PositionModel", &ASubjectActor::PositionModel);
  Class.AddMemberFunction("ScaleModel", &ASubjectActor::ScaleModel);
  RegisterColorwayFunctions(Class);
}

void ASubjectActor::EndPlay(EEndPlayReason EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  StopWatching();
}

void ASubjectActor::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  // Every watch of the program is delivered from here, on the game thread.
  if (DirectoryWatcher) {
    // Only one branch runs in a frame: the hub's settings watcher is ticked from here just when
    // this actor has no watcher of its own.
    DirectoryWatcher->Tick(DeltaSeconds);
  } else if (UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this)) {
    Hub->TickSettingsWatcher(DeltaSeconds);
  }
}

// With bResetTextures false the path-to-texture map is kept, so its textures stay available by
// path after the model is gone. The components, bounds, offsets, scale and colourways are reset
// either way.
void ASubjectActor::Clear(bool bResetTextures) {
  if (::IsValid(OrientComp)) {
    std::vector<USceneComponent*> Below;
    OrientComp->GetChildrenComponents(true, Below);
    // Children before their parents: none then has a subtree to carry along
    // as it leaves, which keeps clearing a deep tree linear.
    for (auto It = Below.rbegin(); It != Below.rend(); ++It)
      if (::IsValid(*It)) (*It)->DestroyComponent(false);
    OrientComp->SetRelativeLocation(FVector::ZeroVector());
  }
  if (bResetTextures) {
    for (const auto& [Path, Texture] : ImagePathToTextureMap)
      if (::IsValid(Texture)) Texture->MarkAsGarbage();
    ImagePathToTextureMap.Empty();
  }
  Bounds = DefaultBounds();
  InvalidateBoundsCache();
  bSmartOrigin = false;
  LocOffsetFromOrigin = ImportOffset = FVector::ZeroVector();
  ImportScale = FVector::OneVector();
  // Dropped before the colourways are marked as garbage, so it does not go on pointing at one of
  // them.
  CurrentColorway = nullptr;
  // The old model's colourways dress components that are gone.
  for (UColorway* Colorway : Colorways)
    if (::IsValid(Colorway)) Colorway->MarkAsGarbage();
  Colorways.clear();
}

void ASubjectActor::SetCompRelativeRotationExact(USceneComponent* InComponent, FRotator NewRotation) {
  if (::IsValid(InComponent)) InComponent->SetRelativeRotationExact(NewRotation);
}

// An empty string stands for each way of getting no file: a cloud machine, no desktop services, a
// cancelled dialog or an empty choice.
FString ASubjectActor::GetModelOpenFileName(FString DefaultFileName) {
  if (bRunningCloudMachine) return FString();
  DesktopServices* Services = KDesktopPlatformModule::GetDesktopServices();
  if (!Services) return FString();
  const FString DefaultFile = FPaths::GetBaseFilename(DefaultFileName) + "." + FPaths::GetExtension(DefaultFileName);
  std::vector<FString> Chosen;
  if (!Services->ShowOpenFileDialog(nullptr, "Choose a Model File To Open", FPaths::GetPath(DefaultFileName),
                                    DefaultFile, GetSupportedExtensions(), EFileDialogFlags::None, Chosen) ||
      Chosen.empty())
    return FString();
  const FString& First = Chosen.front();
  return FPaths::IsRelative(First) ? FPaths::ConvertRelativePathToFull(First) : First;
}

// For obj and fbx, in that order, the result is All Supported Files|*.obj;*.fbx|objFiles
// (*.obj)|*.obj|fbxFiles (*.fbx)|*.fbx.
FString ASubjectActor::GetSupportedExtensions() {
  // The set tells whether an extension is new; the vector keeps the order of first appearance, so
  // one shared by two importers is listed once.
  TSet<FString> Extensions;
  std::vector<FString> Ordered;
  for (UClass* Class : FClassRegistry::Get().GetDerivedClasses(UImporter::StaticClass())) {
    // The class's own answer, from a throwaway instance (no object of the world).
    const std::unique_ptr<UObject> Probe = Class->Construct();
    const auto* Importer = dynamic_cast<const UImporter*>(Probe.get());
    if (!Importer) continue;
    for (const FString& Extension : Importer->GetSupportedExtensions().Array())
      if (Extensions.Add(Extension)) Ordered.push_back(Extension);
  }
  FString Patterns;
  FString Descriptions;
  for (const FString& Extension : Ordered) {
    if (!Patterns.empty()) Patterns += ";";
    Patterns += "*." + Extension;
    if (!Descriptions.empty()) Descriptions += "|";
    Descriptions +=
        kelvo::str::Printf("%s (*.%s)|*.%s", (Extension + "Files").c_str(), Extension.c_str(), Extension.c_str());
  }
  return kelvo::str::Printf("All Supported Files|%s|%s", Patterns.c_str(), Descriptions.c_str());
}

// Gives one entry per material index of each valid mesh, empty materials included, so two meshes
// with 2 and 3 slots give five entries. The stencil index tells which mesh an entry came from.
std::vector<FSubjectMaterialSlot> ASubjectActor::GetSubjectMaterialSlots() const {
  std::vector<FSubjectMaterialSlot> Slots;
  for (const UKelvoProceduralMeshComponent* Mesh : GetComponents<UKelvoProceduralMeshComponent>()) {
    if (!::IsValid(Mesh)) continue;
    for (int32 Index = 0; Index < Mesh->GetNumMaterials(); ++Index)
      Slots.push_back({Mesh->GetMaterial(Index), Mesh->StencilIndexToUse});
  }
  return Slots;
}

// A section without indices does not count. CreateMeshSection fills skipped positions with empty
// sections, so the number of sections alone would not show that there is geometry.
bool ASubjectActor::HasMeshSections() const {
  for (const UKelvoProceduralMeshComponent* Mesh : GetComponents<UKelvoProceduralMeshComponent>())
    for (int32 Index = 0; Mesh && Index < Mesh->GetNumSections(); ++Index)
      if (const FProcMeshSection* Section = Mesh->GetProcMeshSection(Index);
          Section && !Section->ProcIndexBuffer.empty())
        return true;
  return false;
}
