// Drives the whole glTF import on each input: the file reader, the scene's
// components, materials and images, and the finishing pass, in a headless
// engine with the glTF parent materials mounted. The input is written to a
// file in memory (tmpfs when there is one); one that starts with the GLB magic
// is read as .glb, any other as .gltf. Built by scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/fuzz/FuzzScratchFolder.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/World.h"
#include "model/SubjectActor.h"
#include "model/gltf/GltfImporter.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

class FImportFuzzWorld {
 public:
  FImportFuzzWorld() : Folder("kelvo-gltf-import-fuzz") {
    FLog::Get().SetMaxVerbosity(ELogVerbosity::Error);
    if (UKelvoSubsystem* Hub = Engine.Hub()) FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("fuzz");
    FPackageName::RegisterMountPoint("/glTF/", KELVO_GLTF_PACK_DIR "/");
  }
  FImportFuzzWorld(const FImportFuzzWorld&) = delete;
  FImportFuzzWorld& operator=(const FImportFuzzWorld&) = delete;

  void Import(const uint8_t* Data, std::size_t Size) {
    UWorld* World = Engine.GetWorld();
    if (!World) return;
    const bool bBinary = Size >= 4 && std::memcmp(Data, "glTF", 4) == 0;
    const std::filesystem::path Model = Folder.Path() / (bBinary ? "model.glb" : "model.gltf");
    std::ofstream(Model, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
    ASubjectActor* Subject = World->SpawnActor<ASubjectActor>();
    if (!Subject) return;
    auto* Importer = NewObject<UGLTFImporter>(Subject);
    Importer->FileName = Model.string();
    Importer->Subject = Subject;
    // Small budgets keep each run quick; the limits themselves are what is tested.
    Importer->MaxImportNodes = 4096;
    Importer->MaxImportVertices = uint64(1) << 18;
    Importer->MaxImportIndices = uint64(1) << 20;
    Importer->Import();
    Importer->Finalize();
    Subject->Destroy();
    CollectGarbage();
  }

 private:
  kelvo::test::FKelvoTestEngine Engine;
  kelvo::fuzz::FFuzzScratchFolder Folder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  static FImportFuzzWorld World;
  World.Import(Data, Size);
  return 0;
}
