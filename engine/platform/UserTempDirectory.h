#pragma once
// The user's private temporary folder. A folder in a shared place such as /tmp
// can be planted by another user before we first run (as a symbolic link to
// somewhere of theirs, or as a folder they own), so a name found there is used
// only when it is a real folder of ours that nobody else may enter.

#include "engine/core/String.h"

class FUserTempDirectory {
 public:
  // "$TMPDIR" when it is an absolute path, else "/tmp".
  static FString DefaultParent();

  // "<parent>/kelvo-<uid>/", made with mode 0700 when missing. When that name
  // is taken by anything but a private folder of ours, a fresh folder
  // "<parent>/kelvo-<uid>-XXXXXX/" is made instead. Empty when neither works.
  static FString Resolve(const FString& parent);

  // A real folder (not a symbolic link) owned by this user, with no access for
  // group or others and full access for the owner.
  static bool IsPrivateFolder(const FString& path);
};
