// kelvo-import-bench <model file>: imports a model through the importer the
// subject actor picks for its extension (glTF for "gltf" and "glb", assimp for
// the rest), in a headless engine with the glTF parent materials mounted, and
// prints what it made and how long Import and Finalize took together.

#include <cstdio>
#include <set>

#include "engine/core/PlatformTime.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/importer/Importer.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

// Totals for one import. Sections, vertices and triangles add up over the components, while
// materials and textures count distinct objects.
struct FImportCounts {
  std::size_t Sections = 0;
  std::size_t Vertices = 0;
  std::size_t Triangles = 0;
  std::size_t Materials = 0;
  std::size_t Textures = 0;
};

// Walks the components the importer made and skips those that are no procedural mesh. Textures
// come from the subject's path map instead, so they count whether or not a counted section uses
// them.
FImportCounts Count(const std::vector<USceneComponent*>& Components, const ASubjectActor& Subject) {
  FImportCounts Counts;
  std::set<const UObject*> Materials;
  for (USceneComponent* Component : Components) {
    const auto* Mesh = Cast<UKelvoProceduralMeshComponent>(Component);
    if (!Mesh) continue;
    for (int32 I = 0; I < Mesh->GetNumSections(); ++I) {
      const FProcMeshSection* Section = Mesh->GetProcMeshSection(I);
      // A section without vertices adds nothing, not even its material.
      if (!Section || Section->ProcVertexBuffer.empty()) continue;
      ++Counts.Sections;
      // The set makes a material shared by several sections count once.
      Materials.insert(Mesh->GetMaterial(I));
      Counts.Vertices += Section->ProcVertexBuffer.size();
      // Three indices make a triangle, so 36 indices count as 12.
      Counts.Triangles += Section->ProcIndexBuffer.size() / 3;
    }
  }
  std::set<const UObject*> Textures;
  // Two paths that lead to the same texture object count as one texture.
  for (const auto& [Path, Texture] : Subject.ImagePathToTextureMap) Textures.insert(Texture);
  // Sections without a material put a null into the set, which would otherwise count as one more
  // material.
  Materials.erase(nullptr);
  Textures.erase(nullptr);
  Counts.Materials = Materials.size();
  Counts.Textures = Textures.size();
  return Counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <model file>\n", argv[0]);
    return 2;
  }
  FLog::Get().SetMaxVerbosity(ELogVerbosity::Warning);
  kelvo::test::FKelvoTestEngine Engine;
  // The hub and the world are dereferenced below, so both must exist before going on.
  if (!Engine.Started() || !Engine.Hub() || !Engine.GetWorld()) {
    std::fprintf(stderr, "the engine did not start: %s\n", Engine.GetStartError().c_str());
    return 1;
  }
  FKelvoSubsystemTestAccess::SignIn(*Engine.Hub()).SetUserUID("import-bench");
  FPackageName::RegisterMountPoint("/glTF/", KELVO_GLTF_PACK_DIR "/");
  ASubjectActor* Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>();
  if (!Subject) {
    std::fprintf(stderr, "could not spawn the subject actor\n");
    return 1;
  }
  FString Extension = argv[1];
  // Keeps what follows the last dot: "car.v2.glb" gives "glb", and a name without a dot gives an
  // empty string.
  Extension = Extension.substr(Extension.find_last_of('.') == FString::npos ? Extension.size()
                                                                            : Extension.find_last_of('.') + 1);
  UClass* ImporterClass = UImporter::FindImporterClass(Extension);
  if (!ImporterClass) {
    std::fprintf(stderr, "no importer reads \"%s\" files\n", Extension.c_str());
    return 1;
  }
  auto* Importer = NewObject<UImporter>(Subject, ImporterClass);
  Importer->FileName = argv[1];
  Importer->Subject = Subject;

  const double Start = FPlatformTime::Seconds();
  const bool bImported = Importer->Import();
  // A copy of the pointer list, taken before Finalize, so that the count below does not depend on
  // what Finalize leaves in the importer's own list. The copying falls inside the measured time.
  const std::vector<USceneComponent*> Components = Importer->ImportedComponents;
  // Runs after a failed Import too; the result is looked at only once the clock has stopped.
  Importer->Finalize();
  const double Seconds = FPlatformTime::Seconds() - Start;
  if (!bImported) {
    std::fprintf(stderr, "import failed: %s could not be read (see the log above)\n", argv[1]);
    return 1;
  }
  const FImportCounts Counts = Count(Components, *Subject);
  // The same keys in the same order as bench/AssimpImportBench.cpp prints, so the two outputs can
  // be compared line by line.
  std::printf("sections %zu\nvertices %zu\ntriangles %zu\nmaterials %zu\ntextures %zu\nseconds %.6f\n", Counts.Sections,
              Counts.Vertices, Counts.Triangles, Counts.Materials, Counts.Textures, Seconds);
  return 0;
}
