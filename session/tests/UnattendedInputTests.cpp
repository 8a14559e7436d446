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

// The temporary stream is closed at the end of its statement, so the text is on disk before the
// path is returned. Returning the path lets a table entry create its file and name it in one
// expression.
FString Write(const FString& Path, const std::string& Text) {
  std::ofstream(Path) << Text;
  return Path;
}

TEST(SettingsFileCheckTest, SaysWhyAFileCannotBeRead) {
  FTempDir Dir;
  // Opening a FIFO for reading normally blocks until a writer appears, so a check that simply
  // opened the path would hang here instead of failing.
  ASSERT_EQ(::mkfifo((Dir / "fifo.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((Dir / "folder.json").c_str(), 0700), 0);
  // The brackets balance, so the text is valid JSON and only its depth can be refused: 600 arrays
  // inside an object make 601 levels, above the limit of 512.
  const std::string Deep = std::string(600, '[') + std::string(600, ']');
  struct FCase {
    const char* Name;
    FString Path;
    const char* Why;  // a part of the reason; null when the file reads
  };
  // "Renderings" may be absent, as in the empty object, but when present it must be a list with at
  // least one entry and nothing but objects in it. A file of blanks counts as empty, not as
  // malformed.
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
      {"Renderings a text", Write(Dir / "text.json", R"({"Renderings": "abc"})"),
       "its \"Renderings\" is \"abc\", not a list of one or more render jobs"},
      {"Renderings an object", Write(Dir / "robject.json", R"({"Renderings": {}})"), "\"Renderings\" is {}"},
      {"Renderings empty", Write(Dir / "rempty.json", R"({"Renderings": []})"), "\"Renderings\" is []"},
      {"Renderings of numbers", Write(Dir / "rnumbers.json", R"({"Renderings": [{"Name": "a"}, 2]})"),
       "not a list of one or more render jobs"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FScopedLogCapture Log;
    const FString Why = kelvo::session::WhySettingsFileCannotBeRead(Case.Path);
    // A readable file must give exactly the empty text; for the others a part of the reason is
    // enough, as the rest may vary.
    if (!Case.Why) {
      EXPECT_EQ(Why, "");
    } else
      EXPECT_NE(Why.find(Case.Why), FString::npos) << Why;
  }
}

// A value the job reader would skip renders something the job did not ask
// for: each one is named with its job, key and value.
TEST(SettingsFileCheckTest, NamesEveryJobValueOfTheWrongTypeOrForm) {
  FTempDir Dir;
  // Sound settings shared by the cases whose fault lies elsewhere, so that each job has a single
  // fault to report.
  const std::string Settings = R"("Settings": {"ModelFile": "m.gltf", "CurrentScene": "SceneHDR:HDR"})";
  struct FCase {
    const char* Name;
    std::string Job;
    const char* Fault;  // the whole line; null when the job is sound
  };
  // A reported value is printed condensed, so [1280, "x"] in the file appears as [1280,"x"]. A job
  // without a name is called by its place in the list, counted from 1: '#1'. A null "ModelFile" is
  // accepted, while a "CurrentScene" of 3 is not.
  const FCase Cases[] = {
      {"sound", R"({"Name": "Good", "Type": "still", "Resolution": [64, 36], )" + Settings + "}", nullptr},
      {"sound movie", R"({"Name": "Good", "Type": "Movie", "FrameRate": 25, "Settings": {"ModelFile": null}})",
       nullptr},
      {"resolution with a text", R"({"Name": "Res", "Resolution": [1280, "x"], )" + Settings + "}",
       R"(render job 'Res': "Resolution" is [1280,"x"]: it must be two whole numbers, [width, height])"},
      {"resolution of one side", R"({"Name": "Res", "Resolution": [1280], )" + Settings + "}",
       R"(render job 'Res': "Resolution" is [1280]: it must be two whole numbers, [width, height])"},
      {"fractional resolution", R"({"Name": "Res", "Resolution": [64.5, 36], )" + Settings + "}",
       R"(render job 'Res': "Resolution" is [64.5,36]: it must be two whole numbers, [width, height])"},
      {"mistyped type", R"({"Name": "Typo", "Type": "Stil", )" + Settings + "}",
       R"(render job 'Typo': "Type" is "Stil": it must be "Still" or "Movie")"},
      {"no settings", R"({"Name": "Bare", "Type": "Still"})",
       "render job 'Bare' has no \"Settings\": it must name at least the model, scene and HDR it renders"},
      {"settings a text", R"({"Name": "S", "Settings": "x"})",
       R"(render job 'S': "Settings" is "x": it must be an object)"},
      {"scene a number", R"({"Name": "N", "Settings": {"CurrentScene": 3}})",
       R"(render job 'N': "Settings.CurrentScene" is 3: it must be a text)"},
      {"path tracer a text", R"({"Name": "P", "PathTracer": "yes", )" + Settings + "}",
       R"(render job 'P': "PathTracer" is "yes": it must be true or false)"},
      {"unnamed", R"({"OutputFile": 7, )" + Settings + "}", R"(render job '#1': "OutputFile" is 7: it must be a text)"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Every round overwrites the same job.json, so the table holds only the job's text, which is
    // wrapped here as the sole entry of "Renderings".
    const kelvo::session::FSettingsFileCheck Check =
        kelvo::session::CheckSettingsFile(Write(Dir / "job.json", R"({"Renderings": [)" + Case.Job + "]}"));
    // A faulty job does not make the file unreadable: the reason stays empty and the fault is
    // listed separately.
    EXPECT_EQ(Check.Why, "");
    EXPECT_TRUE(Check.bHasRenderJobs);
    if (!Case.Fault) {
      // gtest evaluates the streamed message only when the expectation fails, which is when the
      // list has a front to print.
      EXPECT_TRUE(Check.JobFaults.empty()) << Check.JobFaults.front();
    } else {
      // Fatal, because front() on an empty list is undefined. The count also catches a second
      // report for the same value.
      ASSERT_EQ(Check.JobFaults.size(), 1u);
      EXPECT_EQ(Check.JobFaults.front(), Case.Fault);
    }
  }
  // Settings without "Renderings" are a valid file that merely has no jobs.
  const kelvo::session::FSettingsFileCheck NoJobs =
      kelvo::session::CheckSettingsFile(Write(Dir / "nojobs.json", R"({"CurrentScene": "SceneHDR:HDR"})"));
  EXPECT_EQ(NoJobs.Why, "");
  EXPECT_FALSE(NoJobs.bHasRenderJobs);
}

TEST(InstallationSettingsTest, AccountRequestTimeoutComesFromTheEnvironmentOrTheFile) {
  FTempDir Dir;
  // These strings must outlive the table below, which keeps only their c_str() pointers.
  const FString AsNumber = Write(Dir / "number.json", R"({"AccountRequestTimeout": 30})");
  const FString AsText = Write(Dir / "text.json", R"({"AccountRequestTimeout": "45.5"})");
  const FString Negative = Write(Dir / "negative.json", R"({"AccountRequestTimeout": -1})");
  // Null in File or Variable stands for a case without that source.
  struct FCase {
    const char* Name;
    const char* File;
    const char* Variable;
    double Expected;
  };
  const double Default = FInstallationSettings::DefaultAccountRequestTimeoutSeconds;
  // The environment goes before the file: 7 wins over 30. A value counts only when the whole of it
  // is a number above 0, so "5s" is not read as 5 but gives the default, as do "0" and -1. The
  // file may hold the number as a text, such as "45.5".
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
  // The table compares with the constant itself, so only this line notices when the default
  // changes.
  EXPECT_EQ(Default, 120);
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Both variables must be set before Load reads them. The guards live for one round, so a case
    // does not pass its values on to the next.
    FScopedEnv File(FInstallationSettings::SettingsFileVariable, Case.File);
    FScopedEnv Timeout(FInstallationSettings::AccountRequestTimeoutVariable, Case.Variable);
    FScopedLogCapture Log;
    EXPECT_EQ(FInstallationSettings::Load().AccountRequestTimeoutSeconds, Case.Expected);
  }
}

TEST(InstallationSettingsTest, StorageTransferLimitsComeFromTheEnvironmentOrTheFile) {
  FTempDir Dir;
  // One limit is a number and the other a text, so both forms are read from the same file.
  const FString File = Write(Dir / "storage.json", R"({"StorageTransferTimeout": 5, "StorageFloorRate": "2048"})");
  // Both values are unusable in different ways, 0 and a word, and each must fall back to its own
  // default.
  const FString Bad = Write(Dir / "bad.json", R"({"StorageTransferTimeout": 0, "StorageFloorRate": "fast"})");
  struct FCase {
    const char* Name;
    const char* File;
    const char* Timeout;
    const char* Rate;
    double ExpectedTimeout;
    double ExpectedRate;
  };
  const double Timeout = FInstallationSettings::DefaultStorageTransferTimeoutSeconds;
  const double Rate = FInstallationSettings::DefaultStorageFloorBytesPerSecond;
  // The two limits are resolved by the same rules as the account time-out: the environment's 9 and
  // 100 replace the file's 5 and 2048, and values that are not above 0 give the defaults from
  // either source.
  const FCase Cases[] = {
      {"nothing", nullptr, nullptr, nullptr, Timeout, Rate},
      {"file", File.c_str(), nullptr, nullptr, 5, 2048},
      {"environment wins", File.c_str(), "9", "100", 9, 100},
      {"not positive numbers", Bad.c_str(), nullptr, nullptr, Timeout, Rate},
      {"negative in the environment", nullptr, "-3", "-1", Timeout, Rate},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FScopedEnv Settings(FInstallationSettings::SettingsFileVariable, Case.File);
    FScopedEnv TimeoutVariable(FInstallationSettings::StorageTransferTimeoutVariable, Case.Timeout);
    FScopedEnv RateVariable(FInstallationSettings::StorageFloorRateVariable, Case.Rate);
    FScopedLogCapture Log;
    // Loaded once per case, so both limits are checked on the same result.
    const FInstallationSettings Loaded = FInstallationSettings::Load();
    EXPECT_EQ(Loaded.StorageTransferTimeoutSeconds, Case.ExpectedTimeout);
    EXPECT_EQ(Loaded.StorageFloorBytesPerSecond, Case.ExpectedRate);
  }
}

}  // namespace
