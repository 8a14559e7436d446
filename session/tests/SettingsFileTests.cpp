/*
 * Checks the files the hub reads and writes on disk, using real engines and temporary folders. The
 * first group passes a settings file on the command line and follows it through start-up, the
 * folder watch and later re-reads. The second finds the pass phrase in the environment or in an
 * installation file. The last covers the local user file, whose password is encrypted with that
 * pass phrase, so its fixture sets the variable before a test body creates an engine. Files that
 * start-up should see must be in place before the engine starts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "session/tests/KelvoSubsystemTestAccess.h"
#include "desktop/KelvoDirectoryWatcherModule.h"
#include "engine/core/CommandLine.h"
#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"
#include "engine/core/testing/ScopedEnv.h"
#include "engine/core/tests/TempDir.h"
#include "engine/json/JsonValue.h"
#include "session/InstallationSettings.h"
#include "session/PasswordProtection.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// One open, write and close: the watcher reports it as one modification.
void WriteText(const FString& Path, const FString& Text) {
  // The stream closes when the function returns, which flushes the text, so a caller may tick the
  // watcher or start an engine right after.
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Text;
}

// A file that cannot be opened gives an empty vector, so callers check for emptiness before they
// index or compare.
std::vector<uint8> ReadBytes(const FString& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

using kelvo::test::FScopedEnv;

// Maps an unset scene to a text of its own, so that the tables can tell it from a scene that is
// set but empty.
FString SceneOf(const TOptional<FName>& Scene) { return Scene ? Scene->ToString() : FString("<unset>"); }

// ---------------------------------------------------------------- settings file

class SettingsFileTest : public ::testing::Test {
 protected:
  // The folder must exist before a test writes the settings file into it or an engine starts to
  // watch it.
  void SetUp() override {
    ASSERT_FALSE(Dir.Get().empty());
    std::filesystem::create_directories(Folder);
  }
  // Quotes the path so that spaces in it do not split the argument. The check is an EXPECT because
  // ASSERT cannot be used in a function that returns a value, so the engine is returned even when
  // the start failed.
  std::unique_ptr<FKelvoTestEngine> Start(const FString& ExtraArguments = "") {
    auto Engine = std::make_unique<FKelvoTestEngine>("-Settings=\"" + SettingsPath + "\" " + ExtraArguments);
    EXPECT_TRUE(Engine->Started()) << Engine->GetStartError();
    return Engine;
  }
  // Gives the watch service so that tests can tick it by hand: pending changes are delivered
  // during that call, with no waiting or sleeping.
  static DirectoryWatchService& Watcher() {
    DirectoryWatchService* Service = KelvoDirectoryWatcherModule::GetDirectoryWatcher();
    EXPECT_NE(Service, nullptr);
    return *Service;
  }

  // The order of these three members matters: each initializer uses the member before it, and
  // members are initialized in the order they are declared.
  FTempDir Dir;
  FString Folder = Dir / "run";
  FString SettingsPath = Folder + "/settings.json";
};

TEST_F(SettingsFileTest, StartUpReadsTheFileAndWatchesItsFolderUnlessItRendersUnattended) {
  struct FCase {
    const char* Name;
    TOptional<FString> Content;  // unset: no file
    const char* ExtraArguments;
    TOptional<FString> Uid;
    FString Scene;
    bool bAutomated;
    std::size_t Jobs;
    bool bWatched;
  };
  // A Renderings array with at least one element makes the run automated, and then the folder is
  // not watched. An empty array gives no jobs and keeps the watch. In the two-job case the number
  // 3 is no object but still counts, so the size is 2. Text that does not parse to an object
  // leaves no scene and no uid, yet the file is still watched so that a later save can mend it. A
  // cloud machine reads the file but does not watch it.
  const FCase Cases[] = {
      {"no renderings",
       R"({"CurrentScene": "MyPack:Studio", "Renderings": []})",
       "",
       {},
       "MyPack:Studio",
       false,
       0,
       true},
      {"one job", R"({"uid": "run-7", "Renderings": [{"Name": "Front", "OutputFile": "C:\\out\\front.png"}]})", "",
       "run-7", "<unset>", true, 1, false},
      {"two jobs, one not an object", R"({"Renderings": [{"Name": "A"}, 3]})", "", {}, "<unset>", true, 2, false},
      {"uid only", R"({"uid": "abc-123"})", "", "abc-123", "<unset>", false, 0, true},
      {"missing file", {}, "", {}, "<unset>", false, 0, true},
      {"malformed file", R"({"CurrentScene": "X", )", "", {}, "<unset>", false, 0, true},
      {"not an object", R"(["CurrentScene"])", "", {}, "<unset>", false, 0, true},
      {"cloud machine", R"({"CurrentScene": "S"})", "-Cloud", {}, "S", false, 0, false},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Removes what the case before left behind; the missing-file case depends on it. Removing a
    // file that is not there is no error.
    std::filesystem::remove(SettingsPath);
    if (Case.Content) WriteText(SettingsPath, *Case.Content);
    auto Engine = Start(Case.ExtraArguments);
    UKelvoSubsystem* Hub = Engine->Hub();
    ASSERT_NE(Hub, nullptr);

    EXPECT_EQ(Hub->GetSettingsFilePath(), SettingsPath);
    EXPECT_EQ(Hub->GetSignIn().GetSettingsFileUID(), Case.Uid);
    // The level can be absent when nothing usable was read; the next line then compares as unset
    // instead of following a null pointer.
    const FKelvoSettings* Level = Hub->GetSettingsLevels().Find(ESettingsLevelEnum::SL_SettingsFile);
    EXPECT_EQ(SceneOf(Level ? Level->CurrentScene : TOptional<FName>()), Case.Scene);
    if (Level) {
      EXPECT_TRUE(Level->bReadOnly);
    }
    EXPECT_EQ(Hub->IsAutomatedRendering(), Case.bAutomated);
    EXPECT_EQ(Hub->BatchRenderJobsSettingsFile.size(), Case.Jobs);
    EXPECT_EQ(Hub->GetSettingsWatchHandle().IsValid(), Case.bWatched);
    // Without a watch the directory must be empty too, so the handle and the directory agree.
    EXPECT_EQ(Hub->GetSettingsWatchDirectory(), Case.bWatched ? Folder : FString());
  }
}

TEST_F(SettingsFileTest, JobsKeepTheirOrderAndFields) {
  // Inside the raw string the doubled backslashes are JSON escapes, so the parsed path has single
  // ones, which the job then reports as forward slashes. The first job names no type and must come
  // out as a still.
  WriteText(SettingsPath, R"({"Renderings": [{"Name": "Front", "OutputFile": "C:\\out\\front.png"},
                                            {"Name": "Turn", "Type": "Movie"}]})");
  auto Engine = Start();
  const std::vector<FRenderJob>& Jobs = Engine->Hub()->BatchRenderJobsSettingsFile;
  ASSERT_EQ(Jobs.size(), 2u);
  EXPECT_EQ(Jobs[0].GetName(), "Front");
  EXPECT_EQ(Jobs[0].GetOutputFile(), "C:/out/front.png");
  EXPECT_EQ(Jobs[0].GetType(), ERenderJobTypeEnum::RT_STILL);
  EXPECT_EQ(Jobs[1].GetName(), "Turn");
  EXPECT_EQ(Jobs[1].GetType(), ERenderJobTypeEnum::RT_MOVIE);
}

TEST_F(SettingsFileTest, ARelativePathIsMadeAbsoluteBeforeItIsReadAndWatched) {
  WriteText(SettingsPath, R"({"uid": "relative"})");
  // Relative to the current directory, which must therefore stay the same until the engine has
  // resolved the path.
  const FString Relative =
      std::filesystem::relative(std::filesystem::path(SettingsPath), std::filesystem::current_path()).string();
  ASSERT_FALSE(Relative.empty());
  ASSERT_NE(Relative.front(), '/');
  // Built without Start, which would pass the absolute path. The backslashes add a second thing to
  // normalize.
  FKelvoTestEngine Engine("-Settings=" + kelvo::str::ReplaceAll(Relative, "/", "\\"));
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem* Hub = Engine.Hub();
  // The result must equal SettingsPath as text, so separators are turned and steps such as ../ are
  // resolved, not just put behind the current directory.
  EXPECT_EQ(Hub->GetSettingsFilePath(), SettingsPath);
  EXPECT_EQ(Hub->GetSignIn().GetSettingsFileUID(), "relative");
  EXPECT_EQ(Hub->GetSettingsWatchDirectory(), Folder);
  EXPECT_TRUE(Hub->GetSettingsWatchHandle().IsValid());
}

TEST_F(SettingsFileTest, SavingTheWatchedFileReadsItAgainAndComposites) {
  WriteText(SettingsPath, R"({"CurrentScene": "Pack:One"})");
  auto Engine = Start();
  UKelvoSubsystem* Hub = Engine->Hub();
  int Compositions = 0;
  // Counts the broadcasts, so the checks below see both a missing composition and one too many for
  // a single save.
  Hub->OnSettingsChanged.AddLambda([&] { ++Compositions; });

  // The watch covers the whole folder, so the hub has to pick out its own file by name.
  WriteText(Folder + "/other.json", R"({"CurrentScene": "Pack:Other"})");
  Watcher().Tick(0.f);
  EXPECT_EQ(Compositions, 0) << "another file of the folder";

  WriteText(SettingsPath, R"({"uid": "second", "CurrentScene": "Pack:Two"})");
  // Delivers the change in this call; the new uid and the composited scene can be checked right
  // after it.
  Watcher().Tick(0.f);
  EXPECT_EQ(Compositions, 1);
  EXPECT_EQ(Hub->GetSignIn().GetSettingsFileUID(), "second");
  EXPECT_EQ(SceneOf(Hub->CompositedSettings.CurrentScene), "Pack:Two");

  WriteText(SettingsPath, R"({"CurrentScene": "Pack:Three"})");
  Watcher().Tick(0.f);
  EXPECT_EQ(Compositions, 2);
  EXPECT_EQ(SceneOf(Hub->CompositedSettings.CurrentScene), "Pack:Three");
}

TEST_F(SettingsFileTest, ReReadingReplacesTheJobsOfTheFile) {
  // Starts with an empty list on purpose: a file with jobs at start-up would leave the folder
  // unwatched, and the saves below would go unnoticed.
  WriteText(SettingsPath, R"({"Renderings": []})");
  auto Engine = Start();
  UKelvoSubsystem* Hub = Engine->Hub();
  const FString TwoJobs = R"({"Renderings": [{"Name": "A"}, {"Name": "B"}]})";
  for (int Save = 0; Save < 2; ++Save) {
    WriteText(SettingsPath, TwoJobs);
    Watcher().Tick(0.f);
    EXPECT_TRUE(Hub->IsAutomatedRendering());
    // The jobs are replaced, not appended; otherwise the second pass would find four.
    ASSERT_EQ(Hub->BatchRenderJobsSettingsFile.size(), 2u) << "save " << Save;
    EXPECT_EQ(Hub->BatchRenderJobsSettingsFile[1].GetName(), "B");
  }
}

TEST_F(SettingsFileTest, OnlyAModificationOfTheSettingsFileCounts) {
  WriteText(SettingsPath, R"({"uid": "first"})");
  auto Engine = Start();
  UKelvoSubsystem* Hub = Engine->Hub();
  // The watcher is not ticked after this write, so the hub still holds first, and changed appears
  // only if the handler called below reads the file.
  WriteText(SettingsPath, R"({"uid": "changed"})");
  using EAction = EDirectoryChangeAction;
  struct FCase {
    FDirectoryChange Change;
    bool bReads;
  };
  FString Shouted = SettingsPath;
  // 13 is the length of settings.json, so just the file name at the end turns to upper case and
  // the folder stays as it is.
  Shouted.replace(Shouted.size() - 13, 13, "SETTINGS.JSON");
  // Only a Modified action on the settings file leads to a read. A longer name that merely begins
  // with the file name does not match, while upper case and backslashes still do.
  const FCase Cases[] = {
      {{SettingsPath, EAction::Added}, false},
      {{SettingsPath, EAction::Removed}, false},
      {{SettingsPath, EAction::Unknown}, false},
      {{Folder + "/settings.json.bak", EAction::Modified}, false},
      {{SettingsPath, EAction::Modified}, true},
      {{kelvo::str::ReplaceAll(Shouted, "/", "\\"), EAction::Modified}, true},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Change.Filename + " " + std::to_string(int(Case.Change.Action)));
    // Puts the old uid back, because a case that read the file would otherwise make the next one
    // look as if it had read it too.
    FKelvoSubsystemTestAccess::SettingsFileUID(*Hub) = "first";
    Hub->OnSettingsFileChanged({Case.Change});
    EXPECT_EQ(Hub->GetSignIn().GetSettingsFileUID(), Case.bReads ? "changed" : "first");
  }
}

TEST_F(SettingsFileTest, DestroyingTheHubRemovesItsWatch) {
  WriteText(SettingsPath, "{}");
  FKelvoTestEngine Engine;
  ASSERT_TRUE(Engine.Started());
  // Set after the engine has started, so it is the hub created below that reads this path and
  // registers the watch.
  FCommandLine::Set("-Settings=" + SettingsPath);
  UKelvoSubsystem* Hub = NewObject<UKelvoSubsystem>();
  Hub->ReadSettingsFile();
  // Copied out now, because the hub must not be touched once it has been collected.
  const FDelegateHandle Handle = Hub->GetSettingsWatchHandle();
  ASSERT_TRUE(Handle.IsValid());
  Hub->MarkAsGarbage();
  CollectGarbage();
  // False means that the service no longer knows the handle, so the hub removed its callback while
  // it was being destroyed.
  EXPECT_FALSE(Watcher().UnregisterDirectoryCallback(Folder, Handle));
  // Makes a real change in the folder; a callback left behind would now run on a destroyed hub.
  WriteText(SettingsPath, "{}");
  Watcher().Tick(0.f);  // nobody is left to call
}

// ---------------------------------------------------------------- installation settings

TEST(InstallationSettingsTest, ThePassPhraseComesFromTheEnvironmentOrTheFileItNames) {
  FTempDir Dir;
  const FString Good = Dir / "installation.json";
  const FString Malformed = Dir / "malformed.json";
  const FString WithoutKey = Dir / "without.json";
  WriteText(Good, R"({"PassPhrase": "from the file"})");
  WriteText(Malformed, R"({"PassPhrase": )");
  // The key is there but holds a number, which must count as no pass phrase and not be turned into
  // the text 42.
  WriteText(WithoutKey, R"({"PassPhrase": 42, "Other": "x"})");
  struct FCase {
    const char* Name;
    const char* File;        // KELVO_INSTALLATION_SETTINGS
    const char* PassPhrase;  // KELVO_PASS_PHRASE
    TOptional<FString> Expected;
  };
  // Held in a variable like the paths above, because the table keeps only c_str() pointers and the
  // strings must outlive it.
  const FString Missing = Dir / "missing.json";
  // The environment wins over the file, but an empty variable counts as not set and lets the file
  // answer. A file that is missing, malformed or without text under the key leaves the pass phrase
  // unset, which differs from an empty one.
  const FCase Cases[] = {
      {"nothing", nullptr, nullptr, {}},
      {"environment", nullptr, "from the environment", "from the environment"},
      {"file", Good.c_str(), nullptr, "from the file"},
      {"environment wins", Good.c_str(), "from the environment", "from the environment"},
      {"empty environment", Good.c_str(), "", "from the file"},
      {"malformed file", Malformed.c_str(), nullptr, {}},
      {"missing file", Missing.c_str(), nullptr, {}},
      {"no text under the key", WithoutKey.c_str(), nullptr, {}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FScopedEnv File(FInstallationSettings::SettingsFileVariable, Case.File);
    FScopedEnv PassPhrase(FInstallationSettings::PassPhraseVariable, Case.PassPhrase);
    // Must exist before Load runs, or the lines it logs would be missed.
    FScopedLogCapture Log;
    EXPECT_EQ(FInstallationSettings::Load().PassPhrase, Case.Expected);
    // Both test phrases contain this text, so one search shows that neither of them reaches the
    // log, whichever source was used.
    EXPECT_FALSE(Log.Contains("from the"));
  }
}

// ---------------------------------------------------------------- local user file

constexpr const char* PassPhrase = "correct horse battery staple 42";

// Members are built before a test body runs, so engines created there already see the pass phrase
// and no installation file. A test that needs another value declares its own scoped variable ahead
// of its engine.
class LocalUserFileTest : public ::testing::Test {
 protected:
  FScopedEnv NoSettingsFile{FInstallationSettings::SettingsFileVariable, nullptr};
  FScopedEnv WithPassPhrase{FInstallationSettings::PassPhraseVariable, PassPhrase};

  // Builds the path from the engine's saved folder and not from the hub, so that the hub's own
  // answer can be checked against it.
  static FString UserFile(const FKelvoTestEngine& Engine) {
    return Engine.GetSavedDir().string() + "/SaveGames/Settings.json";
  }
  // Gives null when the file cannot be loaded, so callers assert the result before they use it.
  static TSharedPtr<FJsonObject> ReadUserFile(const FKelvoTestEngine& Engine) {
    FString Text;
    if (!FFileHelper::LoadFileToString(Text, UserFile(Engine))) return nullptr;
    return kelvo::json::ParseObject(Text);
  }
  // Keeps the order in which the object yields its keys, so the expected lists fix the order of
  // the fields as well as their set.
  static std::vector<FString> KeysOf(const FJsonObject& Object) {
    std::vector<FString> Keys;
    for (const auto& [Key, Value] : Object.Values) Keys.push_back(Key);
    return Keys;
  }
  // An engine whose saved folder holds the user file with this text before it starts.
  static std::unique_ptr<FKelvoTestEngine> StartWithUserFile(const FString& Text, const FString& CommandLine = "") {
    // The callback receives the saved folder while the engine is being built, which is the one
    // chance to place a file that start-up will read.
    auto Engine = std::make_unique<FKelvoTestEngine>(CommandLine, nullptr, [&](const std::filesystem::path& Saved) {
      std::filesystem::create_directories(Saved / "SaveGames");
      WriteText((Saved / "SaveGames/Settings.json").string(), Text);
    });
    EXPECT_TRUE(Engine->Started()) << Engine->GetStartError();
    return Engine;
  }
};

TEST_F(LocalUserFileTest, SaveGameWritesTheRememberedUserForTheUserOnly) {
  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = Engine.Hub();
  // Without this the name and password are left out of the file, as a later test shows.
  Hub->SetRememberUser(true);
  Hub->EnterCredentials("ada", "Secret-Pa55");
  Hub->LastFileName = "/models/chair.glb";
  Hub->SaveGame();

  EXPECT_EQ(UKelvoSubsystem::GetLocalUserFilePath(), UserFile(Engine));
  struct stat Status {};
  ASSERT_EQ(::stat(UserFile(Engine).c_str(), &Status), 0);
  // The mask keeps the permission bits and drops the file type; 0600 is read and write for the
  // owner and nothing for group or others.
  EXPECT_EQ(Status.st_mode & 0777, 0600u);
  const std::vector<uint8> Bytes = ReadBytes(UserFile(Engine));
  ASSERT_FALSE(Bytes.empty());
  EXPECT_EQ(Bytes[0], '{') << "8-bit text for an ASCII user";

  const TSharedPtr<FJsonObject> Root = ReadUserFile(Engine);
  ASSERT_TRUE(Root);
  EXPECT_EQ(KeysOf(*Root), (std::vector<FString>{"UserName", "Password", "LastImportedFileName"}));
  FString Name, Protected, LastFile;
  EXPECT_TRUE(Root->TryGetStringField("UserName", Name));
  EXPECT_TRUE(Root->TryGetStringField("Password", Protected));
  EXPECT_TRUE(Root->TryGetStringField("LastImportedFileName", LastFile));
  EXPECT_EQ(Name, "ada");
  // This is Secret-Pa55 under the fixture's pass phrase. Other tests feed the same text back in,
  // so a new pass phrase or another encryption means changing it in all of them, and files already
  // saved could no longer be read.
  EXPECT_EQ(Protected, "C754C959A9CD5B886E5A135B6355098C057AE26662B8287239C1582B6024EDE6");
  EXPECT_EQ(LastFile, "/models/chair.glb");
}

TEST_F(LocalUserFileTest, ANonAsciiNameIsWrittenAsUtf16AndReadBack) {
  std::vector<uint8> Bytes;
  {
    // The inner scope ends the first engine before the second one starts. The bytes are carried
    // over in a variable because each engine has a saved folder of its own.
    FKelvoTestEngine Engine;
    UKelvoSubsystem* Hub = Engine.Hub();
    Hub->SetRememberUser(true);
    // The two escapes are the UTF-8 bytes of a single non-ASCII letter. The r after them is no
    // hexadecimal digit, so the second escape ends where it should.
    Hub->EnterCredentials("J\xC3\xBCrgen", "pw");
    Hub->SaveGame();
    Bytes = ReadBytes(UserFile(Engine));
  }
  ASSERT_GE(Bytes.size(), 2u);
  // FF FE is the byte order mark of little-endian UTF-16, by which a reader can tell this file
  // from the 8-bit form.
  EXPECT_EQ(Bytes[0], 0xFF);
  EXPECT_EQ(Bytes[1], 0xFE);
  auto Engine = std::make_unique<FKelvoTestEngine>("", nullptr, [&](const std::filesystem::path& Saved) {
    // Copies the raw bytes, so the second engine reads exactly what the first one wrote, mark
    // included.
    ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, (Saved / "SaveGames/Settings.json").string()));
  });
  EXPECT_EQ(Engine->Hub()->GetSignIn().GetUserName(), "J\xC3\xBCrgen");
  EXPECT_EQ(Engine->Hub()->GetSignIn().GetPassword(), "pw");
  EXPECT_TRUE(Engine->Hub()->GetSignIn().RemembersUser());
}

TEST_F(LocalUserFileTest, WithoutRememberingOnlyTheLastFileIsWritten) {
  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = Engine.Hub();
  Hub->EnterCredentials("ada", "Secret-Pa55");
  Hub->LastFileName = "/models/chair.glb";
  Hub->SaveGame();
  const TSharedPtr<FJsonObject> Root = ReadUserFile(Engine);
  ASSERT_TRUE(Root);
  // The name and password keys are absent altogether, not written with empty values.
  EXPECT_EQ(KeysOf(*Root), (std::vector<FString>{"LastImportedFileName"}));
}

TEST_F(LocalUserFileTest, WithoutAPassPhraseThePasswordIsNeitherReadNorLostAndTheLogSaysSoOnce) {
  // Hides the fixture's pass phrase for this test; it has to come before the engine, which
  // decrypts the password at start-up.
  FScopedEnv NoPassPhrase(FInstallationSettings::PassPhraseVariable, nullptr);
  // Declared before the engine so that lines logged during start-up are counted too.
  FScopedLogCapture Log;
  auto Engine = StartWithUserFile(
      R"({"UserName": "ada", "Password": "C754C959A9CD5B886E5A135B6355098C057AE26662B8287239C1582B6024EDE6"})");
  UKelvoSubsystem* Hub = Engine->Hub();
  EXPECT_EQ(Hub->GetSignIn().GetUserName(), "ada");
  EXPECT_TRUE(Hub->GetSignIn().RemembersUser());
  EXPECT_EQ(Hub->GetSignIn().GetPassword(), "");

  // Enters a password that cannot be encrypted now. It must neither reach the file in plain text
  // nor push out the encrypted one already there.
  Hub->EnterCredentials(Hub->GetSignIn().GetUserName(), "Secret-Pa55");
  Hub->LastFileName = "/models/chair.glb";
  Hub->SaveGame();
  // A second save gives the message another chance to appear; the count below must still be one
  // for start-up and both saves together.
  Hub->SaveGame();
  const TSharedPtr<FJsonObject> Root = ReadUserFile(*Engine);
  ASSERT_TRUE(Root);
  EXPECT_EQ(KeysOf(*Root), (std::vector<FString>{"UserName", "Password", "LastImportedFileName"}));
  FString Protected, LastFile;
  EXPECT_TRUE(Root->TryGetStringField("Password", Protected));
  EXPECT_EQ(Protected, "C754C959A9CD5B886E5A135B6355098C057AE26662B8287239C1582B6024EDE6")
      << "the remembered password stays for a run that has the pass phrase";
  EXPECT_TRUE(Root->TryGetStringField("LastImportedFileName", LastFile));
  EXPECT_EQ(LastFile, "/models/chair.glb");

  int Mentions = 0;
  for (const FLogLine& Line : Log.GetLines()) {
    if (Line.Message.find("pass phrase") != FString::npos) ++Mentions;
    // The password just entered must not show up in any captured line either.
    EXPECT_EQ(Line.Message.find("Secret-Pa55"), FString::npos);
  }
  EXPECT_EQ(Mentions, 1);
}

TEST_F(LocalUserFileTest, StartUpReadsWhatTheFileHolds) {
  const FString Known = "C754C959A9CD5B886E5A135B6355098C057AE26662B8287239C1582B6024EDE6";
  struct FCase {
    const char* Name;
    FString Text;
    FString UserName;
    FString Password;
    bool bRemember;
    FString LastFile;
  };
  // Known has 64 digits; without the first three, 61 remain, an odd number that cannot form whole
  // bytes, so the password reads as empty while the name is kept and still remembered. A name that
  // is an array is skipped, but the last file beside it is read. Malformed text yields nothing at
  // all, not even the name before the break.
  const FCase Cases[] = {
      {"all three", R"({"UserName": "ada", "Password": ")" + Known + R"(", "LastImportedFileName": "/m/a.glb"})", "ada",
       "Secret-Pa55", true, "/m/a.glb"},
      {"damaged password", R"({"UserName": "ada", "Password": ")" + Known.substr(3) + R"("})", "ada", "", true, ""},
      {"last file only", R"({"LastImportedFileName": "/m/b.glb"})", "", "", false, "/m/b.glb"},
      {"no text", R"({"UserName": ["ada"], "LastImportedFileName": "/m/c.glb"})", "", "", false, "/m/c.glb"},
      {"malformed", R"({"UserName": "ada", )", "", "", false, ""},
      {"empty", "", "", "", false, ""},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Engine = StartWithUserFile(Case.Text);
    const UKelvoSubsystem* Hub = Engine->Hub();
    EXPECT_EQ(Hub->GetSignIn().GetUserName(), Case.UserName);
    EXPECT_EQ(Hub->GetSignIn().GetPassword(), Case.Password);
    EXPECT_EQ(Hub->GetSignIn().RemembersUser(), Case.bRemember);
    EXPECT_EQ(Hub->LastFileName, Case.LastFile);
  }
}

TEST_F(LocalUserFileTest, AWrongPassPhraseReadsAsAnEmptyPassword) {
  // Replaces the fixture's pass phrase, so the stored text is present and well formed but was
  // encrypted under another key.
  FScopedEnv OtherPassPhrase(FInstallationSettings::PassPhraseVariable, "another pass phrase");
  auto Engine = StartWithUserFile(
      R"({"UserName": "ada", "Password": "C754C959A9CD5B886E5A135B6355098C057AE26662B8287239C1582B6024EDE6"})");
  EXPECT_EQ(Engine->Hub()->GetSignIn().GetUserName(), "ada");
  EXPECT_EQ(Engine->Hub()->GetSignIn().GetPassword(), "");
  // What this installation cannot read it does not overwrite either.
  Engine->Hub()->SaveGame();
  const TSharedPtr<FJsonObject> Root = ReadUserFile(*Engine);
  ASSERT_TRUE(Root);
  FString Protected;
  EXPECT_TRUE(Root->TryGetStringField("Password", Protected));
  // The stored text must be unchanged, so that an engine with the right pass phrase can still read
  // it.
  EXPECT_EQ(Protected, "C754C959A9CD5B886E5A135B6355098C057AE26662B8287239C1582B6024EDE6");
}

TEST_F(LocalUserFileTest, ANewPasswordOrAnotherUserReplacesTheRememberedOne) {
  auto Engine = StartWithUserFile(
      R"({"UserName": "ada", "Password": "C754C959A9CD5B886E5A135B6355098C057AE26662B8287239C1582B6024EDE6"})");
  UKelvoSubsystem* Hub = Engine->Hub();
  // Makes sure the old password was readable first; the rule that keeps an unreadable one
  // therefore plays no part in this test.
  ASSERT_EQ(Hub->GetSignIn().GetPassword(), "Secret-Pa55");
  Hub->EnterCredentials("grace", "Other-Pa55");
  Hub->SaveGame();
  const TSharedPtr<FJsonObject> Root = ReadUserFile(*Engine);
  ASSERT_TRUE(Root);
  FString Name, Protected;
  EXPECT_TRUE(Root->TryGetStringField("UserName", Name));
  EXPECT_TRUE(Root->TryGetStringField("Password", Protected));
  EXPECT_EQ(Name, "grace");
  // Decrypts instead of comparing with a fixed text, using the pass phrase the installation
  // settings give, which is the fixture's.
  EXPECT_EQ(UKelvoSubsystem::Decrypt(Protected, *FInstallationSettings::Load().PassPhrase), "Other-Pa55");
}

TEST_F(LocalUserFileTest, ACloudMachineNeitherReadsNorWritesIt) {
  auto Engine = StartWithUserFile(R"({"UserName": "ada", "LastImportedFileName": "/m/a.glb"})", "-Cloud");
  UKelvoSubsystem* Hub = Engine->Hub();
  // The file does hold a name and a last file, so the empty values show that start-up passed it
  // over.
  EXPECT_EQ(Hub->GetSignIn().GetUserName(), "");
  EXPECT_EQ(Hub->LastFileName, "");
  // A value that differs from the stored one, so that a save which did write would be seen below.
  Hub->LastFileName = "/m/new.glb";
  Hub->SaveGame();
  const TSharedPtr<FJsonObject> Root = ReadUserFile(*Engine);
  ASSERT_TRUE(Root);
  FString LastFile;
  EXPECT_TRUE(Root->TryGetStringField("LastImportedFileName", LastFile));
  EXPECT_EQ(LastFile, "/m/a.glb") << "the file was left as it was";
}

TEST_F(LocalUserFileTest, ARenderNodeAccountWritesNothing) {
  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = Engine.Hub();
  // Marked after start-up, so the rule must be applied when saving and not just when the engine
  // starts. The missing file also shows that start-up wrote none.
  Hub->MarkCloudRenderNode();
  Hub->LastFileName = "/m/a.glb";
  Hub->SaveGame();
  EXPECT_FALSE(std::filesystem::exists(UserFile(Engine)));
}

TEST_F(LocalUserFileTest, AProfileSaveWritesItAtOnce) {
  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = Engine.Hub();
  // Sets the signed-in state directly, with no sign-in exchange; SaveGame is not called in this
  // test, so the profile save itself has to write the file.
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-7");
  Hub->MarkFullySignedIn();
  Hub->LastFileName = "/m/first.glb";
  Hub->SaveUserSettingsToFirebase();
  const std::vector<uint8> First = ReadBytes(UserFile(Engine));
  ASSERT_FALSE(First.empty());

  Hub->LastFileName = "/m/second.glb";
  Hub->SaveUserSettingsToFirebase();
  // The second save must reach the disk during the call as well, not be held back because one has
  // just been made.
  EXPECT_NE(ReadBytes(UserFile(Engine)), First);
  struct stat Status {};
  ASSERT_EQ(::stat(UserFile(Engine).c_str(), &Status), 0);
  EXPECT_EQ(Status.st_mode & 0777, 0600u);
  FString LastFile;
  const TSharedPtr<FJsonObject> Root = ReadUserFile(Engine);
  ASSERT_TRUE(Root);
  EXPECT_TRUE(Root->TryGetStringField("LastImportedFileName", LastFile));
  EXPECT_EQ(LastFile, "/m/second.glb");
}

TEST_F(LocalUserFileTest, SavingWhatTheFileHoldsLeavesItAloneAndAnyChangeReplacesIt) {
  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = Engine.Hub();
  const FString Path = UserFile(Engine);
  // Tells a replaced file from an untouched one: a new file put in the old one's place has another
  // inode number, while a skipped save keeps the number.
  auto InodeOf = [&Path] {
    struct stat Status {};
    EXPECT_EQ(::stat(Path.c_str(), &Status), 0);
    return Status.st_ino;
  };
  Hub->LastFileName = "/models/chair.glb";
  Hub->SaveGame();
  const auto First = InodeOf();
  Hub->SaveGame();
  EXPECT_EQ(InodeOf(), First) << "the same text is not written again";

  // Another text, the same text in a file others may read, the same text
  // spoilt on disk: each is replaced.
  Hub->LastFileName = "/models/table.glb";
  Hub->SaveGame();
  const auto Changed = InodeOf();
  EXPECT_NE(Changed, First);
  // The text stays the same and only the permissions are opened, so a save that compared nothing
  // but the text would leave the file readable by others.
  ASSERT_EQ(::chmod(Path.c_str(), 0644), 0);
  Hub->SaveGame();
  const auto Reprotected = InodeOf();
  EXPECT_NE(Reprotected, Changed);
  struct stat Status {};
  ASSERT_EQ(::stat(Path.c_str(), &Status), 0);
  EXPECT_EQ(Status.st_mode & 0777, 0600u);
  FString Text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
  // Half the text stands for a damaged file. LastFileName has not changed, so the save must
  // compare with what is on disk and not with what it remembers having written.
  const FString Spoilt = Text.substr(0, Text.size() / 2);
  // Written with 0600 so that the text is the one difference and the permission check cannot be
  // what triggers the repair.
  ASSERT_TRUE(FFileHelper::SaveStringToFile(Spoilt, Path, EEncodingOptions::AutoDetect, EFileWrite::None, 0600));
  Hub->SaveGame();
  FString Repaired;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Repaired, Path));
  EXPECT_EQ(Repaired, Text);
}

TEST_F(LocalUserFileTest, ShutdownSavesIt) {
  std::filesystem::path Saved;
  FString Written;
  {
    FKelvoTestEngine Engine;
    Engine.Hub()->LastFileName = "/m/last.glb";
    // The path is copied and the file is read inside this scope, while the engine that owns the
    // saved folder still exists.
    Saved = Engine.GetSavedDir();
    // No SaveGame call comes before this, so the file read next must have been written by the exit
    // itself.
    Engine.GetLoop().Exit();
    FFileHelper::LoadFileToString(Written, Saved.string() + "/SaveGames/Settings.json");
  }
  const TSharedPtr<FJsonObject> Root = kelvo::json::ParseObject(Written);
  ASSERT_TRUE(Root);
  FString LastFile;
  EXPECT_TRUE(Root->TryGetStringField("LastImportedFileName", LastFile));
  EXPECT_EQ(LastFile, "/m/last.glb");
}

}  // namespace
