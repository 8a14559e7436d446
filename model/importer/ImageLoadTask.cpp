#include "model/importer/ImageLoadTask.h"

#include <vector>

#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/image/Texture.h"
#include "model/importer/Importer.h"
#include "model/importer/ScopedDurationLog.h"

void FImageLoadTask::DoWork() {
  const FScopedDurationLog Duration(kelvo::str::Printf(" Load Image: %s", FileName.c_str()));
  std::vector<uint8> Bytes;
  if (Texture && FFileHelper::LoadFileToArray(Bytes, FileName))
    UImporter::CreateTextureFromFileData(Bytes, FPaths::GetBaseFilename(FileName), Texture->SRGB, Texture);
  bLoaded = true;
}
