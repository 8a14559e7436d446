#pragma once
// FPaths: the engine's path text helpers. Paths use "/" (a "\" is accepted as a
// separator on input); folder strings end with "/".

#include <initializer_list>
#include <string_view>

#include "engine/core/String.h"

class FPaths {
 public:
  // The project folder: $KELVO_PROJECT_DIR when set, else the current folder at start-up.
  static FString ProjectDir();
  // ProjectDir() + "Saved/", or $KELVO_SAVED_DIR when set.
  static FString ProjectSavedDir();
  static FString ProjectContentDir();
  // For tests and tools: replaces the project folder (made full, given a trailing "/").
  static void SetProjectDir(const FString& dir);

  // Joins the parts with exactly one "/" between them; empty parts are skipped.
  template <class... T>
  static FString Combine(const T&... parts) {
    return CombineInternal({std::string_view(parts)...});
  }
  static FString CombineInternal(std::initializer_list<std::string_view> parts);

  // "a/b/c.txt" -> "c.txt"
  static FString GetCleanFilename(std::string_view path);
  // "a/b/c.txt" -> "c" (or "a/b/c" when not removing the path)
  static FString GetBaseFilename(std::string_view path, bool bRemovePath = true);
  // "a/b/c.txt" -> "txt" (or ".txt"); "" when the file name has no dot
  static FString GetExtension(std::string_view path, bool bIncludeDot = false);
  // "a/b/c.txt" -> "a/b"; "" when there is no separator
  static FString GetPath(std::string_view path);
  // Replaces the extension ("x" or ".x"; "" removes it); a path without one is returned unchanged.
  static FString ChangeExtension(std::string_view path, std::string_view newExtension);

  // Makes a path absolute against the current folder (or `basePath`), with "/"
  // separators and "." and ".." collapsed.
  static FString ConvertRelativePathToFull(std::string_view path);
  static FString ConvertRelativePathToFull(std::string_view basePath, std::string_view path);
  // Every "\" becomes "/".
  static void NormalizeFilename(FString& path);
  static FString GetNormalizedFilename(std::string_view path);
  // Removes "." segments and folds "x/.." pairs; false (path unchanged) when ".." would rise above the start.
  static bool CollapseRelativeDirectories(FString& path);
  // Rewrites `path` relative to the folder `relativeTo` (its folder part when it
  // does not end with "/"); false when they share no root.
  static bool MakePathRelativeTo(FString& path, std::string_view relativeTo);

  // False for "/x", "\x", "C:/x" and "C:\x".
  static bool IsRelative(std::string_view path);
  static bool FileExists(const FString& path);
  static bool DirectoryExists(const FString& path);
};
