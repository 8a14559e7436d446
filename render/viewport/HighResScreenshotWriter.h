#pragma once
// Takes a high-resolution screenshot: a viewport client's views drawn into an
// off-screen viewport of the configured size and written as a PNG, beside
// the target first and then renamed into place, so a failed shot leaves the
// previous file as it was.

#include "engine/core/String.h"

class UGameViewportClient;
struct FHighResScreenshotConfig;

namespace kelvo::render {

// Draws Client's views at Config's resolution and writes them to Config's
// file (relative names count from the working folder). True with OutFile
// the full path written; false with OutError ("<file>: <reason>") when no
// file was written. A symbolic link at the file is refused.
bool WriteHighResScreenshot(UGameViewportClient& Client, const FHighResScreenshotConfig& Config, FString& OutFile,
                            FString& OutError);

}  // namespace kelvo::render
