// kelvo-tiff-bench [FILE.tif]: times our TIFF decoder beside libtiff, both
// reading from the file, in paired rounds that alternate who goes first
// (KELVO_BENCH_ROUNDS, 7 by default), and checks that both decoded the same
// pixels. Without FILE it writes two 4096x4096 RGB LZW images with libtiff
// into a new folder of its own, one plain and one with the horizontal
// predictor (what tiffcp -c lzw:2 writes), times both, removes the folder and
// exits with 1 when a median ratio is above 1.0. A FILE given is only read.

// libtiff's own uint16 and uint32 names would shadow the engine's.
#define TIFF_DISABLE_DEPRECATED
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "engine/core/FileHelper.h"
#include "model/tiff/TiffImageWrapper.h"

namespace {

constexpr uint32 Size = 4096;
constexpr uint32 RowsPerStrip = 16;

using FTiffPtr = std::unique_ptr<TIFF, void (*)(TIFF*)>;

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t N = Values.size();
  return N % 2 ? Values[N / 2] : 0.5 * (Values[N / 2 - 1] + Values[N / 2]);
}

bool WriteImage(const std::string& Path, uint16 Predictor) {
  const FTiffPtr Tif(TIFFOpen(Path.c_str(), "wx"), TIFFClose);
  if (!Tif) return false;
  TIFFSetField(Tif.get(), TIFFTAG_IMAGEWIDTH, Size);
  TIFFSetField(Tif.get(), TIFFTAG_IMAGELENGTH, Size);
  TIFFSetField(Tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(Tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(Tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(Tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(Tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(Tif.get(), TIFFTAG_PREDICTOR, Predictor);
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

// Our decode as a texture load does it: the file read, then decoded to BGRA.
bool DecodeOurs(const std::string& Path, std::vector<uint8>& Pixels, FString& Error) {
  std::vector<uint8> Bytes;
  if (!FFileHelper::LoadFileToArray(Bytes, Path)) {
    Error = "cannot read the file";
    return false;
  }
  FTiffImageWrapper Wrapper;
  if (Wrapper.SetCompressed(Bytes.data(), int64(Bytes.size())) && Wrapper.GetRaw(ERGBFormat::BGRA, 8, Pixels))
    return true;
  Error = Wrapper.GetLastError();
  return false;
}

bool DecodeLibtiff(const std::string& Path, std::vector<uint32>& Raster, uint32& Width, uint32& Height) {
  const FTiffPtr Tif(TIFFOpen(Path.c_str(), "r"), TIFFClose);
  if (!Tif) return false;
  TIFFGetField(Tif.get(), TIFFTAG_IMAGEWIDTH, &Width);
  TIFFGetField(Tif.get(), TIFFTAG_IMAGELENGTH, &Height);
  Raster.assign(std::size_t(Width) * Height, 0);
  return TIFFReadRGBAImageOriented(Tif.get(), Width, Height, Raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
}

// The median of the paired ratios, or a negative value when a decode failed
// or the two disagree on a pixel.
double TimeFile(const std::string& Path, const char* Label, int Rounds) {
  std::vector<double> Ours, Peer, Ratios;
  std::vector<uint8> Pixels;
  std::vector<uint32> Raster;
  uint32 Width = 0, Height = 0;
  for (int Round = 0; Round < Rounds; ++Round) {
    double Times[2] = {0, 0};
    for (int Turn = 0; Turn < 2; ++Turn) {
      const bool bOurs = (Round + Turn) % 2 == 0;
      const auto Start = std::chrono::steady_clock::now();
      FString Error;
      if (bOurs ? !DecodeOurs(Path, Pixels, Error) : !DecodeLibtiff(Path, Raster, Width, Height)) {
        std::fprintf(stderr, "%s: %s failed%s%s\n", Path.c_str(), bOurs ? "our decoder" : "libtiff",
                     Error.empty() ? "" : ": ", Error.c_str());
        return -1;
      }
      Times[bOurs ? 0 : 1] = Seconds(Start);
    }
    Ours.push_back(Times[0]);
    Peer.push_back(Times[1]);
    Ratios.push_back(Times[0] / Times[1]);
  }
  // A faster decode is worth nothing if it decodes something else.
  if (Pixels.size() != Raster.size() * 4) {
    std::fprintf(stderr, "%s: the decodes differ in size\n", Path.c_str());
    return -1;
  }
  for (std::size_t I = 0; I < Raster.size(); ++I) {
    const uint32 P = Raster[I];
    const uint8* Mine = Pixels.data() + I * 4;
    if (Mine[0] != TIFFGetB(P) || Mine[1] != TIFFGetG(P) || Mine[2] != TIFFGetR(P) || Mine[3] != TIFFGetA(P)) {
      std::fprintf(stderr, "%s: the decodes differ at pixel %zu\n", Path.c_str(), I);
      return -1;
    }
  }
  std::error_code Ignored;
  const double Ratio = Median(Ratios);
  std::printf("%s: %llu bytes, %ux%u\n  kelvo   %.3f s (median of %d)\n  libtiff %.3f s\n  ratio   %.2f\n", Label,
              static_cast<unsigned long long>(std::filesystem::file_size(Path, Ignored)), Width, Height, Median(Ours),
              Rounds, Median(Peer), Ratio);
  return Ratio;
}

}  // namespace

int main(int argc, char** argv) {
  const char* RoundsText = std::getenv("KELVO_BENCH_ROUNDS");
  const int Rounds = std::max(1, RoundsText ? std::atoi(RoundsText) : 7);
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [FILE.tif]\n", argv[0]);
    return 2;
  }
  if (argc == 2) return TimeFile(argv[1], argv[1], Rounds) < 0 ? 1 : 0;

  // A folder of our own, so that nothing already on disk is written over.
  std::string Template = (std::filesystem::temp_directory_path() / "kelvo-tiff-bench-XXXXXX").string();
  if (!::mkdtemp(Template.data())) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const std::filesystem::path Folder = Template;
  struct FRemove {
    std::filesystem::path Folder;
    ~FRemove() {
      std::error_code Ignored;
      std::filesystem::remove_all(Folder, Ignored);
    }
  } Remove{Folder};
  int Status = 0;
  const struct {
    const char* Name;
    const char* Label;
    uint16 Predictor;
  } Cases[] = {{"lzw.tif", "RGB LZW", 1}, {"lzw-predictor.tif", "RGB LZW, horizontal predictor (tiffcp -c lzw:2)", 2}};
  for (const auto& Case : Cases) {
    const std::string Path = (Folder / Case.Name).string();
    if (!WriteImage(Path, Case.Predictor)) {
      std::fprintf(stderr, "could not write %s\n", Path.c_str());
      return 1;
    }
    const double Ratio = TimeFile(Path, Case.Label, Rounds);
    if (Ratio < 0) return 1;
    if (Ratio > 1.0) {
      std::printf("  the ratio is above the target 1.00\n");
      Status = 1;
    }
  }
  return Status;
}
