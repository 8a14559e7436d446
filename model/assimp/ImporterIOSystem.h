#pragma once
// FImporterIOSystem: assimp's default file system that also records, in its
// importer, every file the read opens besides the model itself. One is made per
// read and handed to Assimp::Importer::SetIOHandler, which owns it from then on.

#include <assimp/DefaultIOSystem.h>

class UAssimpImporter;

class FImporterIOSystem : public Assimp::DefaultIOSystem {
 public:
  explicit FImporterIOSystem(UAssimpImporter& InImporter) : Importer(InImporter) {}

  Assimp::IOStream* Open(const char* Path, const char* Mode = "rb") override;

 private:
  UAssimpImporter& Importer;
};
