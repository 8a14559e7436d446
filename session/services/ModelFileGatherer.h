#pragma once
// IModelFileGatherer: lists the files a model file needs beside it, as the
// model importers read them. The model module provides it; the cloud model
// download uses it to fetch a model's companions.

#include <vector>

#include "engine/core/String.h"

class IModelFileGatherer {
 public:
  virtual ~IModelFileGatherer() = default;
  // The files ModelFile refers to (buffers, material libraries) and the image
  // files of its materials, relative to the model's folder, without
  // duplicates. Both empty when the file cannot be read.
  virtual void GatherModelFiles(const FString& ModelFile, std::vector<FString>& ReferencedFiles,
                                std::vector<FString>& ImageFiles) const = 0;
};
