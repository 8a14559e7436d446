/*
 * Turns an image file into BGRA pixels plus mip levels and puts them into an existing texture.
 * DoWork reads, decodes and builds the mips, leaving the result in Pixels; FillTexture then moves
 * that result out, so it must come after DoWork. Failure travels as an empty BGRA buffer, which
 * the later steps test before doing anything.
 */
#include "model/importer/ImageLoadTask.h"

#include "engine/core/ConfinedFile.h"
#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/image/ImageDecoder.h"
#include "engine/image/Texture.h"
#include "model/importer/Importer.h"
#include "model/importer/MipChain.h"
#include "model/importer/ScopedDurationLog.h"
#include "model/tiff/TiffImageWrapper.h"

namespace {

// 1 GiB, passed as the size limit only when the read is confined to a folder.
constexpr uint64 MaxConfinedImageBytes = uint64(1) << 30;

}  // namespace

FImageFilePixels FImageFilePixels::Decode(std::span<const uint8> FileData) {
  FImageFilePixels Out;
  // TIFF is tried only for data the general decoder does not recognise.
  if (FImageDecoder::DetectFormat(FileData) == EImageFormat::Unknown) {
    FTiffImageWrapper Tiff;
    if (!Tiff.SetCompressed(FileData.data(), int64(FileData.size()))) return Out;
    Out.bKnownFormat = true;
    // A TIFF whose pixels cannot be unpacked still reports its format as known, with empty BGRA.
    if (!Tiff.GetRaw(ERGBFormat::BGRA, 8, Out.BGRA)) Out.BGRA.clear();
    Out.Width = Tiff.GetWidth();
    Out.Height = Tiff.GetHeight();
    return Out;
  }
  Out.bKnownFormat = true;
  TOptional<FDecodedImage> Image = FImageDecoder::Decode(FileData);
  if (!Image || Image->Width <= 0 || Image->Height <= 0) return Out;
  // Images decoded to linear values alone are reduced to BGRA here, since only BGRA is kept.
  if (Image->BGRA.empty() && Image->HasLinear()) kelvo::image::QuantiseLinearToBGRA(*Image);
  Out.BGRA = std::move(Image->BGRA);
  Out.Width = Image->Width;
  Out.Height = Image->Height;
  return Out;
}

void FImageFilePixels::MakeMips() {
  Mips.clear();
  if (BGRA.empty() || Width <= 0 || Height <= 0) return;
  FTexture2DMipMap Top;
  Top.SizeX = Width;
  Top.SizeY = Height;
  // The pixels are lent to the top level without a copy and taken back below once the smaller
  // levels exist.
  Top.BulkData = std::move(BGRA);
  kelvo::importer::AppendMipLevels(Top, GetPixelFormatBlockBytes(EPixelFormat::PF_B8G8R8A8),
                                   kelvo::importer::MaxGeneratedMips, Mips);
  BGRA = std::move(Top.BulkData);
}

void FImageLoadTask::DoWork() {
  const FScopedDurationLog Duration(kelvo::str::Printf(" Load Image: %s", FileName.c_str()));
  std::vector<uint8> Bytes;
  const bool bRead = ConfineToFolder.empty()
                         ? FFileHelper::LoadFileToArray(Bytes, FileName)
                         : kelvo::file::ReadConfinedFile(ConfineToFolder, FileName, MaxConfinedImageBytes, Bytes);
  if (bRead) {
    Pixels = FImageFilePixels::Decode(Bytes);
    Pixels.MakeMips();
  }
  // Set after a failed read or decode too: it means finished, not succeeded.
  bLoaded = true;
}

void FImageLoadTask::FillTexture() {
  if (!IsValid(Texture) || Pixels.BGRA.empty()) return;
  UImporter::CreateTexture(std::move(Pixels), FName("Texture_" + FPaths::GetBaseFilename(FileName)), Texture->SRGB,
                           Texture);
}
