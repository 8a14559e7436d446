// Secrets of the installation come from the environment, or from the
// settings file only when nobody but its owner may read it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

#include "engine/core/tests/TempDir.h"
#include "session/InstallationSettings.h"

namespace {

// Each test gets its own temporary folder holding one settings file with all three values, and the
// variable that names the file points there. The environment belongs to the whole process, so both
// SetUp and TearDown clear it: a leftover secret would win over the file and hide what the file's
// mode decides.
class InstallationSecretsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* Name : Variables) ::unsetenv(Name);
    File = Dir / "installation.json";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before a test calls Load.
    std::ofstream(File) << R"({"StorageSecretAccessKey": "file-secret", "RenderNodeUser": "node@example.test",
                               "RenderNodePassword": "file-password"})";
    ::setenv(FInstallationSettings::SettingsFileVariable, File.c_str(), 1);
  }
  void TearDown() override {
    for (const char* Name : Variables) ::unsetenv(Name);
    ::unsetenv(FInstallationSettings::SettingsFileVariable);
  }

  static constexpr const char* Variables[] = {FInstallationSettings::StorageSecretAccessKeyVariable,
                                              FInstallationSettings::RenderNodeUserVariable,
                                              FInstallationSettings::RenderNodePasswordVariable};
  FTempDir Dir;
  FString File;
};

TEST_F(InstallationSecretsTest, SecretsComeFromAPrivateFileOrTheEnvironment) {
  // The read bit for the group alone is enough to refuse the file: 0640 gives empty secrets just
  // as 0644 does. The environment's values win even over a private file.
  const struct {
    mode_t Mode;
    bool bEnvironment;
    const char* Secret;
    const char* Password;
  } Cases[] = {
      {0600, false, "file-secret", "file-password"},
      {0640, false, "", ""},
      {0644, false, "", ""},
      {0644, true, "env-secret", "env-password"},
      {0600, true, "env-secret", "env-password"},
  };
  for (const auto& Case : Cases) {
    // Printed in octal, so a failure names mode 640 and not 416.
    SCOPED_TRACE(testing::Message() << std::oct << Case.Mode << (Case.bEnvironment ? " with environment" : ""));
    ASSERT_EQ(::chmod(File.c_str(), Case.Mode), 0);
    if (Case.bEnvironment) {
      ::setenv(FInstallationSettings::StorageSecretAccessKeyVariable, "env-secret", 1);
      ::setenv(FInstallationSettings::RenderNodePasswordVariable, "env-password", 1);
    } else {
      ::unsetenv(FInstallationSettings::StorageSecretAccessKeyVariable);
      ::unsetenv(FInstallationSettings::RenderNodePasswordVariable);
    }
    const FInstallationSettings Settings = FInstallationSettings::Load();
    EXPECT_EQ(Settings.StorageSecretAccessKey, Case.Secret);
    EXPECT_EQ(Settings.RenderNodePassword, Case.Password);
    // A user name is no secret: it is read whatever the file's mode.
    EXPECT_EQ(Settings.RenderNodeUser, "node@example.test");
  }
}

}  // namespace
