#pragma once
// Whether a settings file can be read as the hub reads it, and if not, why in
// a few words: an unattended run that cannot read its file must say so and
// end instead of waiting for an edit nobody will make.

#include "engine/core/String.h"

namespace kelvo::session {

// Empty when the file is a regular file holding a JSON object.
FString WhySettingsFileCannotBeRead(const FString& Path);

}  // namespace kelvo::session
