#pragma once
// The file dialogs' filter list: "Description|pattern|Description|pattern".

#include <string_view>
#include <vector>

#include "engine/platform/FileDialogBackend.h"

namespace kelvo::desktop {

// One filter per description and pattern, in order. Empty pieces are dropped
// first; an odd number of pieces left is a malformed list and gives no filters.
std::vector<FFileDialogFilter> ParseFileDialogFilters(std::string_view fileTypes);

// The extension a filter gives a name typed without one: the first wildcard of
// the pattern from its first "*" on ("*.png" -> ".png"); "" for "*.*" and for
// a pattern without any wildcard.
FString GetFilterExtension(std::string_view pattern);

// `path` with the extension of filters[filterIndex] added when its file name
// has none; unchanged when the index lies outside the list.
FString AddFilterExtension(const FString& path, const std::vector<FFileDialogFilter>& filters, int32 filterIndex);

}  // namespace kelvo::desktop
