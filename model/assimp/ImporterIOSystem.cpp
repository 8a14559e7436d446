#include "model/assimp/ImporterIOSystem.h"

#include "model/assimp/AssimpImporter.h"
#include "model/assimp/AssimpModelFiles.h"

Assimp::IOStream* FImporterIOSystem::Open(const char* Path, const char* Mode) {
  Assimp::IOStream* Stream = Assimp::DefaultIOSystem::Open(Path, Mode);
  // Only files that are there travel with the model; a reader's guesses do not.
  if (Stream && Path) kelvo::assimpimport::RecordOpenedFile(Importer.FileName, FString(Path), Importer.OpenedFiles);
  return Stream;
}
