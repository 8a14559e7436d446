#pragma once
// Whether a settings file can be read as the hub reads it, and if not, why in
// a few words: an unattended run that cannot read its file, or whose jobs
// hold values the readers would quietly skip, must say so and end instead of
// rendering something else or waiting for an edit nobody will make.

#include <vector>

#include "engine/core/String.h"

namespace kelvo::session {

struct FSettingsFileCheck {
  // Why the file cannot be read at all; empty when it can.
  FString Why;
  // Whether "Renderings" lists at least one job: the run is unattended.
  bool bHasRenderJobs = false;
  // One line per job value of the wrong type or form, naming the job, the key
  // and the value; only when the file itself can be read.
  std::vector<FString> JobFaults;
};

FSettingsFileCheck CheckSettingsFile(const FString& Path);

// Empty when the file is a regular file holding a JSON object whose
// "Renderings", when present, is a non-empty list of job objects.
FString WhySettingsFileCannotBeRead(const FString& Path);

}  // namespace kelvo::session
