/*
 * Checks which sources the installation settings accept the render service key from, and that
 * neither key value appears in the log. Each case sets the mode of one temporary JSON file and the
 * key's environment variable, then loads the settings again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/testing/ScopedEnv.h"
#include "session/InstallationSettings.h"

namespace {

using kelvo::test::FScopedEnv;

TEST(InstallationSettingsTest, TheRenderServiceKeyIsTakenOnlyFromPlacesOthersCannotRead) {
  // The process ID in the name keeps test processes running at the same time from sharing a file.
  const std::filesystem::path File =
      std::filesystem::temp_directory_path() / ("kelvo-installation-" + std::to_string(::getpid()) + ".json");
  std::ofstream(File) << R"({"RenderServiceBaseUrl": "https://render.example.test", "RenderServiceKey": "FileKey1"})";
  const FScopedEnv SettingsFile(FInstallationSettings::SettingsFileVariable, File.c_str());
  const FScopedEnv NoUrl(FInstallationSettings::RenderServiceBaseUrlVariable, nullptr);
  struct FCase {
    const char* What;
    mode_t Mode;
    const char* Environment;
    const char* Key;
  };
  const FCase Cases[] = {
      {"a private file", 0600, nullptr, "FileKey1"},
      {"a file others may read", 0644, nullptr, ""},
      {"the environment first", 0600, "EnvKey2", "EnvKey2"},
      {"the environment, whatever the file", 0644, "EnvKey2", "EnvKey2"},
  };
  for (const FCase& Case : Cases) {
    ::chmod(File.c_str(), Case.Mode);
    const FScopedEnv Key(FInstallationSettings::RenderServiceKeyVariable, Case.Environment);
    FScopedLogCapture Log;
    const FInstallationSettings Settings = FInstallationSettings::Load();
    EXPECT_EQ(Settings.RenderServiceKey, Case.Key) << Case.What;
    // The file's mode matters only for the key: with 0644 and no variable the key is empty, yet
    // the URL from that file is still used.
    EXPECT_EQ(Settings.RenderServiceBaseUrl, "https://render.example.test") << Case.What;
    EXPECT_FALSE(Log.Contains("FileKey1")) << Case.What;
    EXPECT_FALSE(Log.Contains("EnvKey2")) << Case.What;
  }
  std::filesystem::remove(File);
}

}  // namespace
