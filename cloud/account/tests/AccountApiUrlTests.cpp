#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "cloud/account/AccountApiUrl.h"
#include "engine/core/testing/ScopedEnv.h"
#include "session/InstallationSettings.h"

namespace {

using kelvo::account::IsAllowedAccountApiBaseUrl;

TEST(AccountApiUrlTest, HttpsAnywhereAndHttpOnlyToThisComputer) {
  for (const char* Url : {"https://accounts.example.com/", "https://accounts.example.com/api/v1/",
                          "HTTPS://Accounts.Example.com:8443/", "http://127.0.0.1:8080/", "http://127.1.2.3/",
                          "http://localhost/", "http://LOCALHOST:99/x/", "http://[::1]:9000/"}) {
    FString Why;
    EXPECT_TRUE(IsAllowedAccountApiBaseUrl(Url, Why)) << Url << ": " << Why;
  }
}

TEST(AccountApiUrlTest, EverythingElseIsRefusedWithAReason) {
  struct FCase {
    const char* Url;
    const char* Why;
  };
  const FCase Cases[] = {
      {"", "not set up"},
      {"auth/", "not an https address"},
      {"ftp://accounts.example.com/", "not an https address"},
      {"http://accounts.example.com/", "plain http to another computer"},
      {"http://192.168.1.10/", "plain http to another computer"},
      {"http://127.0.0.1.example.com/", "plain http to another computer"},
      {"http://localhost.example.com/", "plain http to another computer"},
      {"http://0x7f.0.0.1/", "plain http to another computer"},
      {"http://127.0.0.256/", "plain http to another computer"},
      {"http://127.0.0.1@example.com/", "user name"},
      {"https://ada:hunter2@accounts.example.com/", "user name"},
      {"https://accounts.example.com", "end with"},
      {"https://accounts.example.com/api", "end with"},
      {"https://accounts.example.com/?next=/", "characters"},
      {"https://accounts.example.com/#/", "characters"},
      {"https://accounts example.com/", "characters"},
      {"https://accounts.example.com/\r\n/", "characters"},
      {"https:///", "no host"},
      {"http://[::1/", "no host"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Url);
    FString Why;
    EXPECT_FALSE(IsAllowedAccountApiBaseUrl(Case.Url, Why));
    EXPECT_NE(Why.find(Case.Why), FString::npos) << Why;
    EXPECT_NE(Why.find("nothing was sent"), FString::npos) << Why;
    EXPECT_EQ(Why.find("hunter2"), FString::npos) << Why;
  }
}

TEST(AccountInstallationSettingsTest, TheAddressAndTheCaFileComeFromTheEnvironmentBeforeTheFile) {
  const std::filesystem::path File =
      std::filesystem::temp_directory_path() / ("kelvo-installation-" + std::to_string(::getpid()) + ".json");
  std::ofstream(File) << R"({"AccountApiBaseUrl": "https://file.example.test/", "HttpCaFile": "/file/ca.pem"})";
  struct FCase {
    const char* What;
    const char* SettingsFile;
    const char* BaseUrl;
    const char* CaFile;
    const char* ExpectedBaseUrl;
    const char* ExpectedCaFile;
  };
  const FCase Cases[] = {
      {"nothing set", nullptr, nullptr, nullptr, "", ""},
      {"the file", File.c_str(), nullptr, nullptr, "https://file.example.test/", "/file/ca.pem"},
      {"the environment wins", File.c_str(), "https://env.example.test/", "/env/ca.pem", "https://env.example.test/",
       "/env/ca.pem"},
      {"an empty variable counts as unset", File.c_str(), "", "", "https://file.example.test/", "/file/ca.pem"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const kelvo::test::FScopedEnv SettingsFile(FInstallationSettings::SettingsFileVariable, Case.SettingsFile);
    const kelvo::test::FScopedEnv BaseUrl(FInstallationSettings::AccountApiBaseUrlVariable, Case.BaseUrl);
    const kelvo::test::FScopedEnv CaFile(FInstallationSettings::HttpCaFileVariable, Case.CaFile);
    const FInstallationSettings Settings = FInstallationSettings::Load();
    EXPECT_EQ(Settings.AccountApiBaseUrl, Case.ExpectedBaseUrl);
    EXPECT_EQ(Settings.HttpCaFile, Case.ExpectedCaFile);
  }
  std::filesystem::remove(File);
}

}  // namespace
