// kelvo-tiff-bench: writes a 4096x4096 RGB LZW TIFF with libtiff, then decodes
// it with our TIFF decoder and with libtiff in the same run, checks that both
// decoded the same pixels and prints both times and their ratio.

// libtiff's own uint16 and uint32 names would shadow the engine's.
#define TIFF_DISABLE_DEPRECATED
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/FileHelper.h"
#include "model/tiff/TiffImageWrapper.h"

namespace {

constexpr uint32 Size = 4096;
constexpr uint32 RowsPerStrip = 16;

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

bool WriteImage(const char* Path) {
  const std::unique_ptr<TIFF, void (*)(TIFF*)> Tif(TIFFOpen(Path, "w"), TIFFClose);
  if (!Tif) return false;
  TIFFSetField(Tif.get(), TIFFTAG_IMAGEWIDTH, Size);
  TIFFSetField(Tif.get(), TIFFTAG_IMAGELENGTH, Size);
  TIFFSetField(Tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(Tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(Tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(Tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(Tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(Tif.get(), TIFFTAG_ROWSPERSTRIP, RowsPerStrip);
  // Gradients with some noise: compressible the way photographs and bakes are.
  std::vector<uint8> Row(Size * 3);
  uint32 Noise = 12345;
  for (uint32 Y = 0; Y < Size; ++Y) {
    for (uint32 X = 0; X < Size; ++X) {
      Noise = Noise * 1664525u + 1013904223u;
      Row[X * 3] = uint8(X / 16);
      Row[X * 3 + 1] = uint8(Y / 16 + (Noise >> 30));
      Row[X * 3 + 2] = uint8((X + Y) / 32);
    }
    if (TIFFWriteScanline(Tif.get(), Row.data(), Y, 0) < 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* Path = argc > 1 ? argv[1] : "/tmp/kelvo-tiff-bench.tif";
  if (!WriteImage(Path)) {
    std::fprintf(stderr, "could not write %s\n", Path);
    return 1;
  }
  std::vector<uint8> Bytes;
  FFileHelper::LoadFileToArray(Bytes, Path);

  auto Start = std::chrono::steady_clock::now();
  FTiffImageWrapper Wrapper;
  std::vector<uint8> Pixels;
  const bool bOurs =
      Wrapper.SetCompressed(Bytes.data(), int64(Bytes.size())) && Wrapper.GetRaw(ERGBFormat::BGRA, 8, Pixels);
  const double OurSeconds = Seconds(Start);
  if (!bOurs) {
    std::fprintf(stderr, "our decoder failed: %s\n", Wrapper.GetLastError().c_str());
    return 1;
  }

  Start = std::chrono::steady_clock::now();
  const std::unique_ptr<TIFF, void (*)(TIFF*)> Tif(TIFFOpen(Path, "r"), TIFFClose);
  std::vector<uint32> Raster(std::size_t(Size) * Size);
  const bool bLibtiff = Tif && TIFFReadRGBAImageOriented(Tif.get(), Size, Size, Raster.data(), ORIENTATION_TOPLEFT, 0);
  const double LibtiffSeconds = Seconds(Start);
  if (!bLibtiff) {
    std::fprintf(stderr, "libtiff failed\n");
    return 1;
  }
  // A faster decode is worth nothing if it decodes something else.
  for (std::size_t I = 0; I < Raster.size(); ++I) {
    const uint32 P = Raster[I];
    const uint8* Ours = Pixels.data() + I * 4;
    if (Ours[0] != TIFFGetB(P) || Ours[1] != TIFFGetG(P) || Ours[2] != TIFFGetR(P) || Ours[3] != TIFFGetA(P)) {
      std::fprintf(stderr, "the decodes differ at pixel %zu\n", I);
      return 1;
    }
  }
  std::printf("file %zu bytes, %ux%u RGB LZW\nkelvo %.3f s\nlibtiff %.3f s\nratio %.2f\n", Bytes.size(), Size, Size,
              OurSeconds, LibtiffSeconds, OurSeconds / LibtiffSeconds);
  return 0;
}
