#pragma once
// FConfigCacheIni: the per-user ini settings ("[Section]" then "Key=Value" lines),
// read from disk on first use of a file and written back atomically on Flush.
// Sections and keys compare ignoring case.

#include <map>
#include <mutex>

#include "engine/core/Map.h"
#include "engine/core/String.h"

class FConfigCacheIni {
 public:
  static FConfigCacheIni& Get();

  FConfigCacheIni(const FConfigCacheIni&) = delete;
  FConfigCacheIni& operator=(const FConfigCacheIni&) = delete;

  // `file` is the ini file's path, e.g. GEditorPerProjectIni().
  bool GetString(const FString& section, const FString& key, FString& out, const FString& file);
  // False (nothing stored) for a section or key that the file format could not
  // hold: empty, with a line break, a key with "=", a section with "]".
  bool SetString(const FString& section, const FString& key, const FString& value, const FString& file);
  // Writes every changed file (or only `file`); false when a write failed.
  bool Flush(bool bRemoveFromCache = false, const FString& file = {});

 private:
  using FSection = TMap<FString, FString>;
  struct FConfigFile {
    TMap<FString, FSection> Sections;
    bool bDirty = false;
  };

  FConfigCacheIni() = default;
  ~FConfigCacheIni();

  FConfigFile& FindOrLoad(const FString& file);
  bool Write(const FString& file, FConfigFile& config);

  std::mutex Mutex;
  std::map<FString, FConfigFile> Files;  // by path, which is case-sensitive here
};

inline FConfigCacheIni* GConfig() { return &FConfigCacheIni::Get(); }

// The one per-user settings file: ProjectSavedDir() + "Config/GameUserSettings.ini".
FString GGameUserSettingsIni();
// The per-project user settings share that file.
inline FString GEditorPerProjectIni() { return GGameUserSettingsIni(); }

namespace kelvo::config {
// Parsing and writing of the ini text, exposed for tests.
using FSections = TMap<FString, TMap<FString, FString>>;
FSections ParseIni(std::string_view text);
FString WriteIni(const FSections& sections);
}  // namespace kelvo::config
