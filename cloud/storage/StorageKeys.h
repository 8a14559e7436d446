#pragma once
// Confinement of names that come from a bucket or a downloaded model: a
// relative path may not climb out of the folder it is taken in.

#include "engine/core/String.h"

namespace kelvo::cloud {

// True for a relative path of '/'-separated segments, none empty, "." or
// "..", without a backslash, a drive name ("C:") or a control character.
bool IsConfinedRelativePath(std::string_view Path);
// True for one plain file name under the same rules (no '/').
bool IsPlainFileName(std::string_view Name);

}  // namespace kelvo::cloud
