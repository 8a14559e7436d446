/*
 * Picks an image format from the leading bytes of a buffer and passes the whole buffer to the
 * decoder for that format. DetectFormat runs its tests in order, exact signatures before the
 * looser Targa check, and the first match wins. Decode switches on that answer; the chosen decoder
 * fills a local image and error text, and one exit turns them into either the image or an empty
 * result.
 */
#include "engine/image/ImageDecoder.h"

#include <cstring>

#include "engine/image/ImageFormats/BmpFormat.h"
#include "engine/image/ImageFormats/ExrFormat.h"
#include "engine/image/ImageFormats/HdrFormat.h"
#include "engine/image/ImageFormats/JpegFormat.h"
#include "engine/image/ImageFormats/PngFormat.h"
#include "engine/image/ImageFormats/StbFormat.h"

namespace {

// The size test comes first, so data shorter than the signature is a mismatch and memcmp stays
// inside the buffer.
bool StartsWith(std::span<const uint8> Data, std::string_view Magic) {
  return Data.size() >= Magic.size() && std::memcmp(Data.data(), Magic.data(), Magic.size()) == 0;
}

}  // namespace

const char* LexToString(EImageFormat Format) {
  switch (Format) {
    case EImageFormat::PNG:
      return "PNG";
    case EImageFormat::JPEG:
      return "JPEG";
    case EImageFormat::BMP:
      return "BMP";
    case EImageFormat::HDR:
      return "HDR";
    case EImageFormat::EXR:
      return "EXR";
    case EImageFormat::TGA:
      return "TGA";
    case EImageFormat::PSD:
      return "PSD";
    case EImageFormat::GIF:
      return "GIF";
    case EImageFormat::PNM:
      return "PNM";
    case EImageFormat::Unknown:
      break;
  }
  return "Unknown";
}

EImageFormat FImageDecoder::DetectFormat(std::span<const uint8> Data) {
  using namespace std::string_view_literals;
  if (StartsWith(Data, "\x89PNG\r\n\x1a\n"sv)) return EImageFormat::PNG;
  if (StartsWith(Data, "\xff\xd8\xff"sv)) return EImageFormat::JPEG;
  if (StartsWith(Data, "v/1\x01"sv)) return EImageFormat::EXR;
  if (StartsWith(Data, "#?RADIANCE"sv) || StartsWith(Data, "#?RGBE"sv)) return EImageFormat::HDR;
  // "BM" alone is weak; also ask for a plausible info header size.
  if (StartsWith(Data, "BM"sv) && Data.size() >= 18) {
    // Little-endian, whatever the host: bytes 40, 0, 0, 0 give 40 and pass. A refused size does
    // not end detection; the data goes on to the tests below.
    const uint32 InfoSize =
        uint32(Data[14]) | (uint32(Data[15]) << 8) | (uint32(Data[16]) << 16) | (uint32(Data[17]) << 24);
    if (InfoSize == 12 || (InfoSize >= 40 && InfoSize <= 124)) return EImageFormat::BMP;
  }
  if (StartsWith(Data, "GIF87a"sv) || StartsWith(Data, "GIF89a"sv)) return EImageFormat::GIF;
  // The sv suffix keeps the full length of the literal, so the zero byte inside it is compared
  // too; a plain C string would stop after 8BPS.
  if (StartsWith(Data, "8BPS\0\x01"sv)) return EImageFormat::PSD;
  // Binary greymaps and pixmaps only; the plain-text and bitmap forms are not read.
  if (Data.size() >= 3 && Data[0] == 'P' && (Data[1] == '5' || Data[1] == '6') &&
      (Data[2] == ' ' || Data[2] == '\t' || Data[2] == '\n' || Data[2] == '\r')) {
    return EImageFormat::PNM;
  }
  // TIFF goes to its own decoder; its byte-order mark would never pass as a
  // Targa header, but say so plainly.
  if (StartsWith(Data, "II*\0"sv) || StartsWith(Data, "MM\0*"sv)) return EImageFormat::Unknown;
  // Last because a Targa match rests on a plausible header alone; data with one of the signatures
  // above has already returned.
  if (kelvo::image::LooksLikeTga(Data)) return EImageFormat::TGA;
  return EImageFormat::Unknown;
}

TOptional<FDecodedImage> FImageDecoder::Decode(std::span<const uint8> Data, FString* OutError) {
  FDecodedImage Image;
  FString Error;
  bool bOk = false;
  switch (DetectFormat(Data)) {
    case EImageFormat::PNG:
      bOk = kelvo::image::DecodePng(Data, Image, Error);
      break;
    case EImageFormat::JPEG:
      bOk = kelvo::image::DecodeJpeg(Data, Image, Error);
      break;
    case EImageFormat::BMP:
      bOk = kelvo::image::DecodeBmp(Data, Image, Error);
      break;
    case EImageFormat::HDR:
      bOk = kelvo::image::DecodeHdr(Data, Image, Error);
      break;
    case EImageFormat::EXR:
      bOk = kelvo::image::DecodeExr(Data, Image, Error);
      break;
    case EImageFormat::TGA:
    case EImageFormat::PSD:
    case EImageFormat::GIF:
    case EImageFormat::PNM:
      bOk = kelvo::image::DecodeWithStb(Data, Image, Error);
      break;
    case EImageFormat::Unknown:
      Error = "unknown image format";
      break;
  }
  if (!bOk) {
    // Failure only: after a success OutError keeps whatever the caller had in it.
    if (OutError) *OutError = Error;
    return std::nullopt;
  }
  return Image;
}
