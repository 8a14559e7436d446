#pragma once
// FImporterModelFileGatherer: the model importers' list of the files a model
// needs, for the cloud model download.

#include "session/services/ModelFileGatherer.h"

class FImporterModelFileGatherer : public IModelFileGatherer {
 public:
  void GatherModelFiles(const FString& ModelFile, std::vector<FString>& ReferencedFiles,
                        std::vector<FString>& ImageFiles) const override;
};
