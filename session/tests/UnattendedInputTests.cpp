// Inputs an unattended run checks before it starts: its settings file and the
// installation's time-out for account requests.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/testing/ScopedEnv.h"
#include "engine/core/tests/TempDir.h"
#include "session/InstallationSettings.h"
#include "session/SettingsFileCheck.h"

namespace {

using kelvo::test::FScopedEnv;

FString Write(const FString& Path, const std::string& Text) {
  std::ofstream(Path) << Text;
  return Path;
}

TEST(SettingsFileCheckTest, SaysWhyAFileCannotBeRead) {
  FTempDir Dir;
  ASSERT_EQ(::mkfifo((Dir / "fifo.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((Dir / "folder.json").c_str(), 0700), 0);
  const std::string Deep = std::string(600, '[') + std::string(600, ']');
  struct FCase {
    const char* Name;
    FString Path;
    const char* Why;  // a part of the reason; null when the file reads
  };
  const FCase Cases[] = {
      {"a job list", Write(Dir / "good.json", R"({"Renderings": [{"Name": "a"}]})"), nullptr},
      {"an empty object", Write(Dir / "object.json", "{}"), nullptr},
      {"malformed", Write(Dir / "bad.json", R"({"Renderings": [ {"Name": })"), "not valid JSON"},
      {"cut short", Write(Dir / "short.json", R"({"Renderings": [{"Na)"), "not valid JSON"},
      {"empty", Write(Dir / "empty.json", ""), "it is empty"},
      {"only blanks", Write(Dir / "blank.json", " \n\t"), "it is empty"},
      {"a top-level array", Write(Dir / "array.json", "[{}]"), "top level is not a JSON object"},
      {"too deep", Write(Dir / "deep.json", "{\"a\":" + Deep + "}"), "nested deeper than 512"},
      {"missing", Dir / "missing.json", "No such file or directory"},
      {"a folder", Dir / "folder.json", "it is a folder"},
      {"a FIFO", Dir / "fifo.json", "it is not a regular file"},
      {"a device", "/dev/zero", "it is not a regular file"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FScopedLogCapture Log;
    const FString Why = kelvo::session::WhySettingsFileCannotBeRead(Case.Path);
    if (!Case.Why) {
      EXPECT_EQ(Why, "");
    } else
      EXPECT_NE(Why.find(Case.Why), FString::npos) << Why;
  }
}

TEST(InstallationSettingsTest, AccountRequestTimeoutComesFromTheEnvironmentOrTheFile) {
  FTempDir Dir;
  const FString AsNumber = Write(Dir / "number.json", R"({"AccountRequestTimeout": 30})");
  const FString AsText = Write(Dir / "text.json", R"({"AccountRequestTimeout": "45.5"})");
  const FString Negative = Write(Dir / "negative.json", R"({"AccountRequestTimeout": -1})");
  struct FCase {
    const char* Name;
    const char* File;
    const char* Variable;
    double Expected;
  };
  const double Default = FInstallationSettings::DefaultAccountRequestTimeoutSeconds;
  const FCase Cases[] = {
      {"nothing", nullptr, nullptr, Default},
      {"environment", nullptr, "2", 2},
      {"file number", AsNumber.c_str(), nullptr, 30},
      {"file text", AsText.c_str(), nullptr, 45.5},
      {"environment wins", AsNumber.c_str(), "7", 7},
      {"not a number", nullptr, "soon", Default},
      {"zero", nullptr, "0", Default},
      {"negative", Negative.c_str(), nullptr, Default},
      {"trailing text", nullptr, "5s", Default},
  };
  EXPECT_EQ(Default, 120);
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FScopedEnv File(FInstallationSettings::SettingsFileVariable, Case.File);
    FScopedEnv Timeout(FInstallationSettings::AccountRequestTimeoutVariable, Case.Variable);
    FScopedLogCapture Log;
    EXPECT_EQ(FInstallationSettings::Load().AccountRequestTimeoutSeconds, Case.Expected);
  }
}

}  // namespace
