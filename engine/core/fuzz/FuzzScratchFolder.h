// Folders the fuzz targets write their inputs and outputs in: in memory
// (tmpfs when there is one), one per process so parallel runs keep apart,
// removed when the target ends.

#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace kelvo::fuzz {

class FFuzzScratchFolder {
 public:
  explicit FFuzzScratchFolder(const std::string& Name) {
    const std::filesystem::path Memory = std::filesystem::is_directory("/dev/shm")
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
    Root = Memory / (Name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Root);
  }
  ~FFuzzScratchFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(Root, Ignored);
  }
  FFuzzScratchFolder(const FFuzzScratchFolder&) = delete;
  FFuzzScratchFolder& operator=(const FFuzzScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return Root; }

 private:
  std::filesystem::path Root;
};

// An input file and an output folder two levels below the scratch folder,
// so that an extraction escaping its folder by "../" lands where it is seen.
class FFuzzExtractPlace {
 public:
  FFuzzExtractPlace(const std::string& Name, const std::string& InputName)
      : Scratch(Name), Input(Scratch.Path() / InputName), Out(Scratch.Path() / "a" / "b" / "out") {}

  const std::filesystem::path& InputPath() const { return Input; }
  const std::filesystem::path& OutPath() const { return Out; }

  // Aborts when anything besides the input and the output folder's own path
  // is there; then empties the output folder for the next input.
  void CheckNothingEscapedAndClear() const {
    const std::filesystem::path& Root = Scratch.Path();
    for (auto It = std::filesystem::recursive_directory_iterator(Root);
         It != std::filesystem::recursive_directory_iterator(); ++It) {
      const std::filesystem::path& Path = It->path();
      if (Path == Out) {
        It.disable_recursion_pending();
        continue;
      }
      if (Path != Input && Path != Root / "a" && Path != Root / "a" / "b") std::abort();
    }
    std::error_code Ignored;
    std::filesystem::remove_all(Out, Ignored);
  }

 private:
  FFuzzScratchFolder Scratch;
  std::filesystem::path Input;
  std::filesystem::path Out;
};

}  // namespace kelvo::fuzz
