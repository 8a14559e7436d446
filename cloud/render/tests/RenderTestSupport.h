#pragma once
// What the cloud render tests share: the local render service over TLS, the
// installation settings pointing at it, the engine with the KELVO module, a
// browser stand-in that notes what it was asked to open, and a run of the
// render action that collects its events.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/render/KelvoRender.h"
#include "engine/core/testing/ScopedEnv.h"
#include "session/tests/KelvoTestEngine.h"
#include "tools/render-service/testing/RenderServiceProcess.h"

namespace kelvo::test {

// The key of the test installation: 80 letters and digits, as the service gives them.
inline constexpr const char* kRenderServiceKey =
    "Kx7q2M9vTz4LbN8wRp3sYc6HdF1gJk5eUa0oWi7nXm2rQt9yBv4lZs8uCh3jGd6fPe1kAo5wNb0xMq7v";

struct FRenderEvent {
  std::string Event;  // "link", "chunk", "success", "failure"
  FString Url;
  FString Zip;
  int32 Chunks = 0;
  int32 TotalChunks = 0;
  friend bool operator==(const FRenderEvent&, const FRenderEvent&) = default;
};
void PrintTo(const FRenderEvent& Event, std::ostream* Out);

// A zip archive of exactly Bytes bytes (at least 100): one stored entry of
// pseudo-random bytes; 0 writes an empty file.
void WriteZipOfSize(const std::filesystem::path& Path, std::size_t Bytes);

class RenderServiceTestBase : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the action until it reports its end, and a few frames more.
  std::vector<FRenderEvent> Run(UKelvoRender* Action);
  std::vector<FRenderEvent> Submit(const FString& Zip) { return Run(UKelvoRender::KelvoRender(Hub, Zip)); }
  // What the browser stand-in was asked to open, one line each; waits for
  // the first line when one is expected.
  std::vector<std::string> OpenedLinks(bool bWaitForOne) const;
  // The paths the service was sent, in order.
  std::vector<std::string> RequestPaths() const;
  std::filesystem::path TempDir() const { return Engine->GetSavedDir(); }

  FRenderServiceProcess Service{kRenderServiceKey};
  std::vector<std::unique_ptr<FScopedEnv>> Environment;
  std::unique_ptr<FKelvoTestEngine> Engine;
  UKelvoSubsystem* Hub = nullptr;
  std::filesystem::path BrowserDir;
};

}  // namespace kelvo::test
