// Sounds decoded with FFmpeg from WAV files the tests write (16-bit and float
// samples, mono and stereo), from FLAC and Ogg Vorbis files the ffmpeg tool
// encodes from them, and files that are not sound refused.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/SoundWave.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/PackageName.h"

// The environment handed to the child process, so that it runs with the same variables as the
// test.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the ffmpeg tool quietly; whether it succeeded.
bool RunFfmpeg(std::vector<std::string> Args) {
  Args.insert(Args.begin(), {"ffmpeg", "-v", "error", "-y"});
  // These pointers refer into the strings of Args, which therefore must not change until the
  // spawn. The list has to end in a null pointer.
  std::vector<char*> Argv;
  for (std::string& Arg : Args) Argv.push_back(Arg.data());
  Argv.push_back(nullptr);
  pid_t Child = 0;
  if (::posix_spawnp(&Child, "ffmpeg", nullptr, nullptr, Argv.data(), environ) != 0) return false;
  int Status = 0;
  // Succeeds only for a normal exit with status 0; a child ended by a signal counts as failure.
  return ::waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Appends the low Bytes bytes of Value, lowest first, as RIFF requires: 8000 in 4 bytes is 40 1F
// 00 00 in hex.
void Put(std::string& Out, uint32 Value, int Bytes) {
  for (int I = 0; I < Bytes; ++I) Out.push_back(static_cast<char>(Value >> (8 * I)));
}

// A RIFF WAVE file of `Frames` frames; sample (frame, channel) is Value(f, c).
template <class F>
std::string Wave(int Channels, int Rate, int Frames, bool bFloat, F&& Value) {
  const int Bytes = bFloat ? 4 : 2;
  std::string Data;
  for (int Frame = 0; Frame < Frames; ++Frame)
    for (int C = 0; C < Channels; ++C) {
      const float V = Value(Frame, C);
      if (bFloat) {
        // The float's bit pattern is copied unchanged, so that it can go through Put like an
        // integer.
        uint32 Bits;
        std::memcpy(&Bits, &V, 4);
        Put(Data, Bits, 4);
      } else {
        // -0.25 scales to -8191.75 and rounds to -8192. Widening it to uint32 keeps the two's
        // complement low bytes, the two that Put writes.
        Put(Data, static_cast<uint32>(static_cast<int16>(std::lround(V * 32767.0f))), 2);
      }
    }
  std::string Out = "RIFF";
  // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
  // data chunk's header, then the samples.
  Put(Out, static_cast<uint32>(36 + Data.size()), 4);
  Out += "WAVEfmt ";
  Put(Out, 16, 4);
  // Format tag 3 is IEEE float, 1 is integer PCM.
  Put(Out, bFloat ? 3 : 1, 2);
  Put(Out, static_cast<uint32>(Channels), 2);
  Put(Out, static_cast<uint32>(Rate), 4);
  // Bytes per second, then bytes per frame: 16-bit stereo at 8000 Hz gives 32000 and 4.
  Put(Out, static_cast<uint32>(Rate * Channels * Bytes), 4);
  Put(Out, static_cast<uint32>(Channels * Bytes), 2);
  Put(Out, static_cast<uint32>(Bytes * 8), 2);
  Out += "data";
  Put(Out, static_cast<uint32>(Data.size()), 4);
  return Out + Data;
}

// Gives each test an empty folder mounted as /SoundTest/, in which Sound places a source file and
// the asset naming it.
class SoundWaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder;
    // leftovers under the same name are cleared first.
    Dir = fs::temp_directory_path() / ("kelvo-sound-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    ASSERT_TRUE(FPackageName::RegisterMountPoint("/SoundTest/", Dir.string() + "/"));
  }
  void TearDown() override {
    FPackageName::UnregisterMountPoint("/SoundTest/");
    fs::remove_all(Dir);
  }
  // Writes the source and its asset file; the package path.
  FString Sound(const FString& Name, const std::string& SourceBytes, const FString& Source = {}) {
    // Without Source the file is named after the asset. Without bytes no file is written, so the
    // asset points at one made elsewhere or at none.
    const FString File = Source.empty() ? Name + ".wav" : Source;
    if (!SourceBytes.empty()) std::ofstream(Dir / File, std::ios::binary) << SourceBytes;
    std::ofstream(Dir / (Name + ".json")) << R"({"Class": "SoundWave", "Source": ")" << File << "\"}";
    return "/SoundTest/" + Name;
  }
  fs::path Dir;
};

TEST_F(SoundWaveTest, WaveFilesDecodeToTheirSamples) {
  // The channels differ in shape, a sine and a constant, so swapped or wrongly interleaved
  // channels would show.
  const auto Tone = [](int Frame, int Channel) {
    return Channel == 0 ? 0.5f * std::sin(float(Frame) * 0.05f) : -0.25f;
  };
  const struct {
    const char* Name;
    int Channels;
    int Rate;
    bool bFloat;
    // Writing scales by 32767 and reading divides by 32768. Together with rounding, that is at
    // most about 1/32768 off at an amplitude of 0.5, within the 1/16384 allowed.
    float Tolerance;
  } Cases[] = {{"S_Stereo16", 2, 8000, false, 1.0f / 16384}, {"S_MonoFloat", 1, 22050, true, 1e-7f}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Half the rate in frames is half a second, whatever the rate and channel count.
    const int Frames = Case.Rate / 2;
    USoundBase* Base =
        LoadObject<USoundBase>(Sound(Case.Name, Wave(Case.Channels, Case.Rate, Frames, Case.bFloat, Tone)));
    ASSERT_NE(Base, nullptr);
    // Loaded through the base class, then cast, to show that the asset's Class field decides the
    // type created.
    const auto* Wav = Cast<USoundWave>(Base);
    ASSERT_NE(Wav, nullptr);
    EXPECT_EQ(Wav->NumChannels, Case.Channels);
    EXPECT_EQ(Wav->SampleRate, Case.Rate);
    ASSERT_EQ(Wav->Samples.size(), std::size_t(Frames * Case.Channels));
    EXPECT_FLOAT_EQ(Base->GetDuration(), 0.5f);
    for (int Frame : {0, 7, 100, Frames - 1})
      for (int C = 0; C < Case.Channels; ++C)
        EXPECT_NEAR(Wav->Samples[std::size_t(Frame * Case.Channels + C)], Tone(Frame, C), Case.Tolerance)
            << Frame << "/" << C;
  }
}

TEST_F(SoundWaveTest, CompressedFilesDecodeToTheSound) {
  const int Rate = 16000, Frames = 16000;
  const auto Tone = [](int Frame, int Channel) {
    // A 440 Hz tone, twice as loud in the first channel as in the second.
    return (Channel == 0 ? 0.5f : 0.25f) * std::sin(float(Frame) * 2.0f * float(M_PI) * 440.0f / 16000.0f);
  };
  std::ofstream(Dir / "tone.wav", std::ios::binary) << Wave(2, Rate, Frames, false, Tone);
  const struct {
    const char* Name;
    const char* File;
    std::vector<std::string> Codec;
    float Tolerance;  // per sample
  } Cases[] = {
      {"S_Flac", "S_Flac.flac", {"-c:a", "flac"}, 1.0f / 16384},
      {"S_Vorbis", "S_Vorbis.ogg", {"-c:a", "libvorbis", "-q:a", "6"}, 0.05f},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<std::string> Args = {"-i", (Dir / "tone.wav").string()};
    Args.insert(Args.end(), Case.Codec.begin(), Case.Codec.end());
    Args.push_back((Dir / Case.File).string());
    ASSERT_TRUE(RunFfmpeg(Args)) << "ffmpeg could not encode " << Case.File;
    // The empty bytes leave the file that ffmpeg has just encoded untouched.
    const auto* Wav = LoadObject<USoundWave>(Sound(Case.Name, "", Case.File));
    ASSERT_NE(Wav, nullptr);
    EXPECT_EQ(Wav->NumChannels, 2);
    EXPECT_EQ(Wav->SampleRate, Rate);
    EXPECT_NEAR(Wav->GetDuration(), 1.0f, 0.01f);
    // Codecs may pad or trim the first samples; compare the middle of the tone.
    const std::size_t Got = Wav->Samples.size() / 2;
    // Makes sure that the frames read below exist; the last one compared is 7999.
    ASSERT_GT(Got, std::size_t(Frames / 2));
    double Error = 0;
    // Compares frames 4000 to 7999 at their original positions, so a shift of the whole sound
    // would also fail.
    for (int Frame = Frames / 4; Frame < Frames / 2; ++Frame)
      for (int C = 0; C < 2; ++C)
        Error =
            std::max(Error, double(std::fabs(Wav->Samples[std::size_t(Frame) * 2 + std::size_t(C)] - Tone(Frame, C))));
    // The worst sample counts, not the average: the lossless codec gets the 16-bit tolerance, the
    // lossy one 0.05.
    EXPECT_LT(Error, Case.Tolerance);
  }
}

TEST_F(SoundWaveTest, FilesThatAreNotSoundAreRefused) {
  // Its first 44 bytes are the complete header, so the S_HeaderOnly case announces 1600 bytes of
  // samples and has none.
  const std::string Good = Wave(1, 8000, 800, false, [](int, int) { return 0.1f; });
  const struct {
    const char* Name;
    std::string Bytes;
    FString Source;
  } Cases[] = {
      {"S_Text", "just some words, not a sound at all", ""},
      {"S_HeaderOnly", Good.substr(0, 44), ""},
      {"S_Png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "S_Png.png"},
      {"S_Missing", "", "Nowhere.wav"},
      {"S_Outside", "", "../elsewhere.wav"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Refusal is expected at different stages: some sources are not found, others exist but yield
    // no audio.
    EXPECT_EQ(LoadObject<USoundWave>(Sound(Case.Name, Case.Bytes, Case.Source)), nullptr);
  }
  // A sound asset is not another class's asset.
  std::ofstream(Dir / "T_Other.json") << R"({"Class": "SoundBase"})";
  EXPECT_EQ(LoadObject<USoundWave>("/SoundTest/T_Other"), nullptr);
}

}  // namespace
