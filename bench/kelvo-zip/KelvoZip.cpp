// kelvo-zip: creates and extracts zip archives through UZipper and UUnzipper.
//
//   kelvo-zip create FOLDER OUT.zip [--password P] [--level N]
//   kelvo-zip extract ZIP FOLDER [--password P] [--max-ratio N]
//
// Exits 0 on success, 1 with a one-line reason on any failure, 2 on bad usage.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cloud/zip/Unzipper.h"
#include "cloud/zip/Zipper.h"
#include "engine/framework/GameThreadQueue.h"

namespace {

int Usage() {
  std::fputs(
      "usage: kelvo-zip create FOLDER OUT.zip [--password P] [--level N]\n"
      "       kelvo-zip extract ZIP FOLDER [--password P] [--max-ratio N]\n",
      stderr);
  return 2;
}

struct FOptions {
  FString Password;
  int Level = 6;
  // Bytes written per byte of archive at most; unset keeps the unzipper's default.
  int64 MaxRatio = -1;
};

bool ParseCount(std::string_view Text, int64& Out) {
  if (Text.empty() || Text.size() > 12 || Text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  Out = std::strtoll(FString(Text).c_str(), nullptr, 10);
  return true;
}

bool ParseOptions(const std::vector<std::string_view>& Args, bool bAllowLevel, FOptions& Out) {
  for (std::size_t i = 0; i < Args.size(); ++i) {
    if (Args[i] == "--password" && i + 1 < Args.size()) {
      Out.Password = FString(Args[++i]);
    } else if (bAllowLevel && Args[i] == "--level" && i + 1 < Args.size()) {
      const std::string_view Level = Args[++i];
      if (Level.size() != 1 || Level[0] < '0' || Level[0] > '9') return false;
      Out.Level = Level[0] - '0';
    } else if (!bAllowLevel && Args[i] == "--max-ratio" && i + 1 < Args.size()) {
      if (!ParseCount(Args[++i], Out.MaxRatio)) return false;
    } else {
      return false;
    }
  }
  return true;
}

int Fail(const FString& Why) {
  std::fprintf(stderr, "kelvo-zip: %s\n", Why.empty() ? "failed" : Why.c_str());
  return 1;
}

int Create(const FString& Folder, const FString& Archive, const FOptions& Options) {
  UZipper* Zipper = UZipper::CreateZipper();
  Zipper->AddDirectory(Folder);
  if (!Zipper->Zip(Archive, Options.Password, static_cast<EZipCompressLevel>(Options.Level),
                   EZipCreationFlag::Overwrite))
    return Fail(Zipper->GetLastError());
  return 0;
}

int Extract(const FString& Archive, const FString& Folder, const FOptions& Options) {
  UUnzipper* Unzipper = UUnzipper::CreateUnzipper();
  bool bDone = false;
  bool bSuccess = false;
  Unzipper->OnFilesUnzippedNative.AddLambda([&](bool bOk, int64) {
    bDone = true;
    bSuccess = bOk;
  });
  Unzipper->SetArchive(Archive);
  Unzipper->SetBufferSize(int64(1) << 20);
  if (Options.MaxRatio >= 0) Unzipper->SetMaxUnpackRatio(static_cast<uint64>(Options.MaxRatio));
  Unzipper->UnzipAllAsync(Folder, Options.Password, true);
  // This tool is its own game thread: it sleeps until the worker posts a
  // report, then delivers it.
  FGameThreadQueue& Queue = FGameThreadQueue::Get();
  while (!bDone) {
    Queue.WaitForTasksUntil(std::chrono::steady_clock::now() + std::chrono::seconds(1));
    Queue.Drain();
  }
  return bSuccess ? 0 : Fail(Unzipper->GetLastError());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string_view Command = argv[1];
  const std::vector<std::string_view> Rest(argv + 4, argv + argc);
  FOptions Options;
  if (Command == "create" && ParseOptions(Rest, true, Options)) return Create(argv[2], argv[3], Options);
  if (Command == "extract" && ParseOptions(Rest, false, Options)) return Extract(argv[2], argv[3], Options);
  return Usage();
}
