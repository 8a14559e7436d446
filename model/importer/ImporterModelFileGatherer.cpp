/*
 * Lists a model's companion files by creating the importer for its extension, giving it the path
 * and asking it, without importing anything.
 */
#include "model/importer/ImporterModelFileGatherer.h"

#include "engine/core/Paths.h"
#include "model/importer/Importer.h"

void FImporterModelFileGatherer::GatherModelFiles(const FString& ModelFile, std::vector<FString>& ReferencedFiles,
                                                  std::vector<FString>& ImageFiles) const {
  // Cleared before the early return, so an extension without an importer yields empty lists.
  ReferencedFiles.clear();
  ImageFiles.clear();
  UClass* ImporterClass = UImporter::FindImporterClass(FPaths::GetExtension(ModelFile));
  UImporter* Importer = ImporterClass ? NewObject<UImporter>(nullptr, ImporterClass) : nullptr;
  if (!Importer) return;
  Importer->FileName = ModelFile;
  Importer->GatherModelFiles(ReferencedFiles, ImageFiles);
  Importer->MarkAsGarbage();
}
