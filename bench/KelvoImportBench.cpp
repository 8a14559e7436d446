// kelvo-import-bench <model file>: imports a model through the glTF importer of
// a headless engine with the content packs mounted and prints what it made and
// how long Import and Finalize took together.

#include <cstdio>
#include <set>

#include "content/KelvoContent.h"
#include "engine/core/PlatformTime.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/gltf/GltfImporter.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

struct FImportCounts {
  std::size_t Sections = 0;
  std::size_t Vertices = 0;
  std::size_t Triangles = 0;
  std::size_t Materials = 0;
  std::size_t Textures = 0;
};

FImportCounts Count(const std::vector<USceneComponent*>& Components, const UGLTFImporter& Importer) {
  FImportCounts Counts;
  for (USceneComponent* Component : Components) {
    const auto* Mesh = Cast<UKelvoProceduralMeshComponent>(Component);
    if (!Mesh) continue;
    for (int32 I = 0; I < Mesh->GetNumSections(); ++I) {
      const FProcMeshSection* Section = Mesh->GetProcMeshSection(I);
      if (!Section || Section->ProcVertexBuffer.empty()) continue;
      ++Counts.Sections;
      Counts.Vertices += Section->ProcVertexBuffer.size();
      Counts.Triangles += Section->ProcIndexBuffer.size() / 3;
    }
  }
  std::set<const UObject*> Materials(Importer.ImportedMaterials.begin(), Importer.ImportedMaterials.end());
  std::set<const UObject*> Textures(Importer.ImportedImages.begin(), Importer.ImportedImages.end());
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
  kelvo::content::RegisterContent();
  kelvo::test::FKelvoTestEngine Engine;
  if (!Engine.Started() || !Engine.Hub() || !Engine.GetWorld()) {
    std::fprintf(stderr, "the engine did not start: %s\n", Engine.GetStartError().c_str());
    return 1;
  }
  Engine.Hub()->UserUID = "import-bench";
  ASubjectActor* Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>();
  if (!Subject) {
    std::fprintf(stderr, "could not spawn the subject actor\n");
    return 1;
  }
  auto* Importer = NewObject<UGLTFImporter>(Subject);
  Importer->FileName = argv[1];
  Importer->Subject = Subject;

  const double Start = FPlatformTime::Seconds();
  const bool bImported = Importer->Import();
  const std::vector<USceneComponent*> Components = Importer->ImportedComponents;
  Importer->Finalize();
  const double Seconds = FPlatformTime::Seconds() - Start;
  if (!bImported) {
    std::fprintf(stderr, "import failed: %s could not be read as glTF (see the log above)\n", argv[1]);
    return 1;
  }
  const FImportCounts Counts = Count(Components, *Importer);
  std::printf("sections %zu\nvertices %zu\ntriangles %zu\nmaterials %zu\ntextures %zu\nseconds %.6f\n", Counts.Sections,
              Counts.Vertices, Counts.Triangles, Counts.Materials, Counts.Textures, Seconds);
  return 0;
}
