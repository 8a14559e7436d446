/*
 * Caches ini files in memory, keyed by path, and writes changed ones back on Flush or when the
 * cache is destroyed. GetString, SetString and Flush take the mutex; FindOrLoad and Write rely on
 * their caller holding it. A file is parsed on first use, and SetString marks it dirty so that
 * Flush knows to save it. The storable checks and the quoting keep what WriteIni emits readable by
 * ParseIni.
 */
#include "engine/core/ConfigCache.h"

#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace {

// 16 MiB, passed to the file read as its limit.
constexpr int64 kMaxIniSize = 16 << 20;

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool IsStorableSection(std::string_view s) {
  return !s.empty() && !HasLineBreak(s) && s.find(']') == std::string_view::npos && kelvo::str::TrimStartAndEnd(s) == s;
}

bool IsStorableKey(std::string_view s) {
  // ParseIni splits at the first "=", trims the key, and takes a leading "[", ";" or "#" as a
  // header or comment, so such keys would not read back.
  return !s.empty() && !HasLineBreak(s) && s.find('=') == std::string_view::npos && s.front() != '[' &&
         s.front() != ';' && s.front() != '#' && kelvo::str::TrimStartAndEnd(s) == s;
}

bool NeedsQuotes(std::string_view v) {
  // Plain values are written bare. Quotes are needed where reading would lose something: line
  // breaks, outer white space that gets trimmed, or a leading quote that Unquote could take for
  // its own.
  return !v.empty() && (HasLineBreak(v) || v.front() == '"' || kelvo::str::TrimStartAndEnd(v) != v);
}

FString Quote(std::string_view v) {
  FString out = "\"";
  for (char c : v) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
        break;
    }
  }
  out += '"';
  return out;
}

FString Unquote(std::string_view v) {
  // A value not wrapped in quotes is returned untouched, so a bare C:\new keeps its backslash and
  // its n.
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return FString(v);
  v = v.substr(1, v.size() - 2);
  FString out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // Escapes are resolved in one pass from the left, so an escaped backslash followed by n stays
    // a backslash and an n instead of becoming a line break. An unknown escape keeps its
    // backslash.
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char next = v[i + 1];
      if (next == '\\' || next == '"') {
        out += next;
        ++i;
        continue;
      }
      if (next == 'n') {
        out += '\n';
        ++i;
        continue;
      }
      if (next == 'r') {
        out += '\r';
        ++i;
        continue;
      }
    }
    out += v[i];
  }
  return out;
}

}  // namespace

namespace kelvo::config {

FSections ParseIni(std::string_view text) {
  FSections sections;
  TMap<FString, FString>* current = nullptr;
  for (const FString& raw : kelvo::str::Split(text, '\n')) {
    const std::string_view line = kelvo::str::TrimStartAndEnd(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A header without "]" clears the current section, so the keys below it are dropped instead
      // of landing in the section before.
      current = close == std::string_view::npos ? nullptr : &sections.FindOrAdd(FString(line.substr(1, close - 1)));
      continue;
    }
    // The first "=" splits the line: A=b=c has the key A and the value b=c.
    const std::size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    const std::string_view key = kelvo::str::TrimStartAndEnd(line.substr(0, eq));
    if (key.empty()) continue;
    current->Add(FString(key), Unquote(kelvo::str::TrimStartAndEnd(line.substr(eq + 1))));
  }
  return sections;
}

FString WriteIni(const FSections& sections) {
  FString out;
  for (const auto& [name, section] : sections) {
    if (!out.empty()) out += "\r\n";
    out += "[" + name + "]\r\n";
    for (const auto& [key, value] : section) out += key + "=" + (NeedsQuotes(value) ? Quote(value) : value) + "\r\n";
  }
  return out;
}

}  // namespace kelvo::config

FString GGameUserSettingsIni() { return FPaths::ProjectSavedDir() + "Config/GameUserSettings.ini"; }

FConfigCacheIni& FConfigCacheIni::Get() {
  // The log outlives the cache, which flushes when the program ends.
  FLog::Get();
  static FConfigCacheIni cache;
  return cache;
}

FConfigCacheIni::~FConfigCacheIni() {
  // An exception leaving a destructor would terminate the program.
  try {
    Flush();
  } catch (...) {
    // Nothing can be reported this late.
  }
}

// The caller must hold Mutex. A file that cannot be read is cached with no sections, so later
// lookups do not go to the disk again. References into a std::map stay valid when other files are
// added.
FConfigCacheIni::FConfigFile& FConfigCacheIni::FindOrLoad(const FString& file) {
  if (auto it = Files.find(file); it != Files.end()) return it->second;
  FConfigFile config;
  FString text;
  if (FFileHelper::LoadFileToString(text, file, kMaxIniSize)) config.Sections = kelvo::config::ParseIni(text);
  return Files.emplace(file, std::move(config)).first->second;
}

bool FConfigCacheIni::GetString(const FString& section, const FString& key, FString& out, const FString& file) {
  std::lock_guard lock(Mutex);
  const FConfigFile& config = FindOrLoad(file);
  const FSection* found = config.Sections.Find(section);
  const FString* value = found ? found->Find(key) : nullptr;
  if (!value) return false;
  // out is assigned only when the key exists, so a caller's default survives a miss.
  out = *value;
  return true;
}

bool FConfigCacheIni::SetString(const FString& section, const FString& key, const FString& value, const FString& file) {
  if (!IsStorableSection(section) || !IsStorableKey(key) || file.empty()) return false;
  std::lock_guard lock(Mutex);
  FConfigFile& config = FindOrLoad(file);
  FSection& entries = config.Sections.FindOrAdd(section);
  // Storing the same value again does not mark the file dirty, which spares a rewrite on the next
  // Flush.
  if (const FString* old = entries.Find(key); old && *old == value) return true;
  entries.Add(key, value);
  config.bDirty = true;
  return true;
}

bool FConfigCacheIni::Write(const FString& file, FConfigFile& config) {
  if (!config.bDirty) return true;
  if (!FFileHelper::SaveStringToFile(kelvo::config::WriteIni(config.Sections), file)) return false;
  // Cleared only after a successful save, so an entry still in the cache is tried again by the
  // next Flush.
  config.bDirty = false;
  return true;
}

bool FConfigCacheIni::Flush(bool bRemoveFromCache, const FString& file) {
  std::lock_guard lock(Mutex);
  bool ok = true;
  for (auto it = Files.begin(); it != Files.end();) {
    if (!file.empty() && it->first != file) {
      ++it;
      continue;
    }
    // Write stands before ok in the condition, so one failure does not stop the remaining files
    // from being written.
    ok = Write(it->first, it->second) && ok;
    it = bRemoveFromCache ? Files.erase(it) : std::next(it);
  }
  return ok;
}
