/*
 * Splits a dialog's filter string into description and pattern pairs, and completes a typed file
 * name from the chosen filter's pattern.
 */
#include "desktop/FileDialogFilters.h"

#include "engine/core/Paths.h"

namespace kelvo::desktop {

std::vector<FFileDialogFilter> ParseFileDialogFilters(std::string_view fileTypes) {
  const std::vector<FString> pieces = kelvo::str::Split(fileTypes, '|', /*cullEmpty=*/true);
  std::vector<FFileDialogFilter> filters;
  if (pieces.size() % 2 != 0) return filters;
  for (std::size_t i = 0; i < pieces.size(); i += 2) filters.push_back({pieces[i], pieces[i + 1]});
  return filters;
}

FString GetFilterExtension(std::string_view pattern) {
  const std::vector<FString> wildcards = kelvo::str::Split(pattern, ';', /*cullEmpty=*/true);
  if (wildcards.empty()) return {};
  const FString& first = wildcards.front();
  if (kelvo::str::EqualsIgnoreCase(first, "*.*")) return {};
  const std::size_t star = first.find('*');
  // Everything after the first star is kept, so "*.tar.gz" gives ".tar.gz"; a wildcard without a
  // star is returned whole.
  return star == FString::npos ? first : first.substr(star + 1);
}

FString AddFilterExtension(const FString& path, const std::vector<FFileDialogFilter>& filters, int32 filterIndex) {
  if (filterIndex < 0 || std::size_t(filterIndex) >= filters.size()) return path;
  const FString extension = GetFilterExtension(filters[std::size_t(filterIndex)].Pattern);
  FString name = FPaths::GetCleanFilename(path);
  // A name that already has an extension is kept, even if it differs from the filter's.
  if (extension.empty() || !FPaths::GetExtension(name).empty()) return path;
  // The dot is supplied when the pattern lacks it: "shots/a" with "*png" becomes "shots/a.png".
  name += extension.front() == '.' ? extension : "." + extension;
  return FPaths::Combine(FPaths::GetPath(path), name);
}

}  // namespace kelvo::desktop
