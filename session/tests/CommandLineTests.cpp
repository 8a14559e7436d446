/*
 * Parses command lines into a settings record and checks which fields get set, where a value ends,
 * and that absent switches leave a field alone. Two tests call ParseCommandLine directly on a
 * record. The last one starts an engine with a command line and reads the parsed values back from
 * the hub's command-line level.
 */
#include <gtest/gtest.h>

#include "engine/core/CommandLine.h"
#include "session/CommandLineSettings.h"
#include "session/KelvoSettings.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

struct FCommandLineCase {
  const char* CommandLine;
  TOptional<FString> ModelFile;
  TOptional<FString> CurrentScene;
  TOptional<FString> CurrentHDR;
  TOptional<FString> CurrentLightRig;
  TOptional<FString> CurrentAnimation;
};

TOptional<FString> NameText(const TOptional<FName>& Name) {
  if (!Name) return std::nullopt;
  return Name->ToString();
}

TEST(CommandLineTest, FillsTheFieldsItNamesAndLeavesTheOthersUnset) {
  const FString LongScene(1100, 's');
  // The last case keeps only this string's c_str(), so the string has to outlive the table.
  const FString LongSceneLine = "-CurrentScene=" + LongScene;
  // An unquoted value ends at a comma or a closing parenthesis: C:/a,b.glb gives C:/a, while
  // quotes keep both characters. A switch with nothing after the equals sign sets an empty string,
  // which is not the same as unset. Expectations left out at the end of a row are unset.
  const FCommandLineCase Cases[] = {
      {"", {}, {}, {}, {}, {}},
      {"-CurrentScene=MyPack:Studio -ModelFile=\"C:/My Models/chair.glb\"", "C:/My Models/chair.glb", "MyPack:Studio"},
      {"-ModelFile=C:/a,b.glb", "C:/a"},
      {"-ModelFile=(x.glb)", "(x.glb"},
      {"-modelfile=x.glb -currenthdr=SceneHDR:Grey", "x.glb", {}, "SceneHDR:Grey"},
      {"-CurrentLightRig=\"Warm, soft)\" -CurrentAnimation=Orbit,Fast", {}, {}, {}, "Warm, soft)", "Orbit"},
      {"-ModelFile=", ""},
      {"-Cloud -Settings=/tmp/s.json", {}, {}, {}, {}, {}},
      {LongSceneLine.c_str(), {}, LongScene.substr(0, FParse::MaxNameLength)},
  };
  for (const FCommandLineCase& Case : Cases) {
    FKelvoSettings Settings;
    ParseCommandLine(Settings, Case.CommandLine);
    SCOPED_TRACE(FString(Case.CommandLine).substr(0, 80));
    EXPECT_EQ(Settings.ModelFile, Case.ModelFile);
    EXPECT_EQ(NameText(Settings.CurrentScene), Case.CurrentScene);
    EXPECT_EQ(NameText(Settings.CurrentHDR), Case.CurrentHDR);
    EXPECT_EQ(Settings.CurrentLightRig, Case.CurrentLightRig);
    EXPECT_EQ(Settings.CurrentAnimation, Case.CurrentAnimation);
  }
}

TEST(CommandLineTest, AbsentValuesKeepWhatTheRecordHeld) {
  FKelvoSettings Settings;
  Settings.CurrentLightRig = "Rig1";
  ParseCommandLine(Settings, "-ModelFile=x.glb");
  EXPECT_EQ(Settings.ModelFile, "x.glb");
  EXPECT_EQ(Settings.CurrentLightRig, "Rig1");
}

TEST(CommandLineTest, InitializeFillsTheCommandLineLevel) {
  FKelvoTestEngine Engine("-CurrentScene=MyPack:Studio -ModelFile=\"/models/my chair.glb\"");
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem* Hub = Engine.Hub();
  ASSERT_TRUE(Hub->HasLevel(ESettingsLevelEnum::SL_CommandLine));
  // CompositeSettings consumes this level, so it is read before any composition.
  const FKelvoSettings Level = Hub->GetSettings(ESettingsLevelEnum::SL_CommandLine);
  EXPECT_EQ(Level.ModelFile, "/models/my chair.glb");
  EXPECT_EQ(NameText(Level.CurrentScene), "MyPack:Studio");
  EXPECT_FALSE(Level.CurrentHDR.has_value());
  EXPECT_TRUE(Level.bReadOnly);
}

}  // namespace
