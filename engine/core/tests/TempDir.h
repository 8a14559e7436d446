#pragma once
// A fresh folder under the system's temporary folder, removed with its contents.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/String.h"

class FTempDir {
 public:
  FTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelvo-core-XXXXXX";
    if (::mkdtemp(pattern.data())) Path = pattern + "/";
  }
  ~FTempDir() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
  FTempDir(const FTempDir&) = delete;
  FTempDir& operator=(const FTempDir&) = delete;

  // The folder, ending with "/".
  const FString& Get() const { return Path; }
  FString operator/(const FString& name) const { return Path + name; }

 private:
  FString Path;
};
