#include "model/importer/ImageLoadTask.h"

#include <vector>

#include "engine/core/ConfinedFile.h"
#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/image/Texture.h"
#include "model/importer/Importer.h"
#include "model/importer/ScopedDurationLog.h"

namespace {

constexpr uint64 MaxConfinedImageBytes = uint64(1) << 30;

}  // namespace

void FImageLoadTask::DoWork() {
  const FScopedDurationLog Duration(kelvo::str::Printf(" Load Image: %s", FileName.c_str()));
  std::vector<uint8> Bytes;
  const bool bRead = ConfineToFolder.empty()
                         ? FFileHelper::LoadFileToArray(Bytes, FileName)
                         : kelvo::file::ReadConfinedFile(ConfineToFolder, FileName, MaxConfinedImageBytes, Bytes);
  if (Texture && bRead)
    UImporter::CreateTextureFromFileData(Bytes, FPaths::GetBaseFilename(FileName), Texture->SRGB, Texture);
  bLoaded = true;
}
