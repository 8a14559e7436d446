/*
 * Gives the zip tests their scratch folders, sample files, tool runs and archive listings, and
 * pumps the game-thread queue on the calling thread. Python snippets go through RunTool as well,
 * so its two-minute limit holds for them too. ListEntries opens archives with minizip directly,
 * not through UUnzipper.
 */
#include "cloud/zip/tests/ZipTestSupport.h"

#include <minizip/unzip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "engine/framework/GameThreadQueue.h"

namespace kelvo::zip_tests {

namespace fs = std::filesystem;

FScratchDir::FScratchDir() {
  FString Pattern = (fs::temp_directory_path() / "kelvo-zip-test-XXXXXX").string();
  // mkdtemp writes the real name over the X's in Pattern, which is why it needs a writable buffer.
  // On failure Root stays empty, and the destructor then removes nothing.
  Root = ::mkdtemp(Pattern.data()) ? Pattern : FString();
}

FScratchDir::~FScratchDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing; an exception leaving a
  // destructor would end the program.
  if (!Root.empty()) fs::remove_all(fs::path(Root), ec);
}

void WriteFile(const FString& Path, const FString& Bytes) {
  fs::create_directories(fs::path(Path).parent_path());
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

FString ReadFile(const FString& Path) {
  std::ifstream In(Path, std::ios::binary);
  return FString(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

bool Exists(const FString& Path) {
  std::error_code ec;
  // symlink_status doesn't follow links, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(fs::path(Path), ec));
}

FString SampleText(std::size_t Bytes, unsigned Seed) {
  // mt19937 yields the same numbers for a seed on every platform, so equal arguments give equal
  // text. The last word is cut to hit the size exactly.
  static const char* const Words[] = {"render ", "colourway ", "studio ", "light ", "model ", "\n", "42 ", "HDR "};
  std::mt19937 Random(Seed);
  FString Text;
  while (Text.size() < Bytes) Text += Words[Random() % 8];
  Text.resize(Bytes);
  return Text;
}

FProcessRunResult RunTool(const FString& Program, const std::vector<FString>& Args) {
  FProcessRunOptions Options;
  Options.Timeout = std::chrono::milliseconds(120000);
  return FPlatformProcess::Run(Program, Args, Options);
}

bool HasTool(const FString& Program) { return !FPlatformProcess::FindProgramOnPath(Program).empty(); }

FProcessRunResult RunPython(const FString& Script, const std::vector<FString>& Args) {
  std::vector<FString> All{"-c", Script};
  All.insert(All.end(), Args.begin(), Args.end());
  return RunTool("python3", All);
}

std::vector<FEntryInfo> ListEntries(const FString& Archive) {
  std::vector<FEntryInfo> Entries;
  unzFile Zip = unzOpen64(Archive.c_str());
  if (!Zip) return Entries;
  // The end of the list and a read error both stop the loop, and the entries found so far are
  // returned.
  for (int Rc = unzGoToFirstFile(Zip); Rc == UNZ_OK; Rc = unzGoToNextFile(Zip)) {
    unz_file_info64 Info{};
    char Name[1024] = {};
    if (unzGetCurrentFileInfo64(Zip, &Info, Name, sizeof(Name), nullptr, 0, nullptr, 0) != UNZ_OK) break;
    Entries.push_back({Name, Info.compression_method, Info.flag, Info.uncompressed_size, Info.version_needed});
  }
  unzClose(Zip);
  return Entries;
}

std::vector<FString> EntryNames(const FString& Archive) {
  std::vector<FString> Names;
  for (const FEntryInfo& Entry : ListEntries(Archive)) Names.push_back(Entry.Name);
  return Names;
}

bool PumpUntil(const std::function<bool()>& Done) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    // Sleeps only when Drain had nothing to do, so queued events follow each other without delay
    // and waiting for a worker doesn't spin.
    if (FGameThreadQueue::Get().Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace kelvo::zip_tests

namespace kelvo::zip_tests {

bool MakeZipWithPython(const FString& Archive, const std::vector<std::pair<FString, FString>>& Entries, bool bDeflate) {
  // 8 and 0 are zip's method numbers for deflated and stored, the values zipfile uses too.
  std::vector<FString> Args{Archive, bDeflate ? "8" : "0"};
  for (const auto& [Name, Content] : Entries) {
    Args.push_back(Name);
    Args.push_back(Content);
  }
  // Names and contents alternate from sys.argv[3] on, hence the step of two. surrogateescape
  // restores content bytes that aren't valid UTF-8.
  const FString Script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', int(sys.argv[2])) as z:\n"
      "    a = sys.argv[3:]\n"
      "    for i in range(0, len(a), 2):\n"
      "        info = zipfile.ZipInfo(a[i], (2024, 5, 1, 10, 20, 30))\n"
      "        info.compress_type = int(sys.argv[2])\n"
      "        z.writestr(info, a[i + 1].encode('utf-8', 'surrogateescape'))\n";
  return RunPython(Script, Args).Succeeded();
}

}  // namespace kelvo::zip_tests
