/*
 * Checks what the module sets up: its console variables, the engine variables and project name it
 * changes at the start, and the command-line switch for cloud machines. The first test reads the
 * console manager without starting an engine. The others start a whole test engine, with a command
 * line where needed, and ask the hub about the result.
 */
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/ConsoleManager.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

TEST(ModuleTest, KelvoConsoleVariablesHaveTheirDefaultsAndHelp) {
  struct Case {
    const char* Name;
    const char* Default;
    const char* Help;
  };
  const Case Cases[] = {
      {"KELVO.ColorSpace", "0", "Index of color space to use. 0 = linear"},
      {"KELVO.Movie.FPS", "60", "Defines the frame rate to use when rendering movies."},
      {"KELVO.Movie.HRes", "1920", "Defines the image width to use when rendering movies."},
      {"KELVO.Movie.PathTracing", "0", "Whether or not to use Path Tracing when rendering movies."},
      {"KELVO.Movie.VRes", "1080", "Defines the image height to use when rendering movies."},
      {"KELVO.RenderSettings.Renderer", "LOCAL", "Defines which renderer to use (LOCAL|CLOUD)."},
      {"KELVO.Still.Alpha", "0", "Whether or not to use custom depth as mask when rendering still images."},
      {"KELVO.Still.HRes", "3840", "Defines the image width to use when rendering still images."},
      {"KELVO.Still.PathTracing", "0", "Whether or not to use Path Tracing when rendering still images."},
      {"KELVO.Still.VRes", "2160", "Defines the image height to use when rendering still images."},
      {"KELVO.UIScale", "1", "Defines ApplicationScale in UserInterfaceSettings"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    IConsoleVariable* Var = IConsoleManager::Get().FindConsoleVariable(C.Name);
    ASSERT_NE(Var, nullptr);
    // Compared as text, so a default has to match in its written form: "1" and not "1.0".
    EXPECT_EQ(Var->GetString(), C.Default);
    EXPECT_EQ(Var->GetHelp(), C.Help);
  }
  // Variables are found whatever the case of the name.
  EXPECT_FLOAT_EQ(IConsoleManager::Get().FindConsoleVariable("kelvo.uiscale")->GetFloat(), 1.0f);
}

TEST(ModuleTest, StartUpSetsEngineVariablesAndProjectName) {
  FKelvoTestEngine Engine;
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable("t.IdleWhenNotForeground")->GetInt(), 1);
  EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable("ShowFlag.PathTracing")->GetString(), "0");
  EXPECT_EQ(FApp::GetProjectName(), "KELVO");
  // The game mode stored the hub's world when the game started.
  EXPECT_EQ(CachedGameWorld.Get(), Engine.GetWorld());
  // Checked before the comparison, since two null pointers would also be equal.
  ASSERT_NE(UKelvoSubsystem::Get(), nullptr);
  EXPECT_EQ(UKelvoSubsystem::Get(), Engine.Hub());
}

TEST(ModuleTest, CloudSwitchMatchesOnlyAsItsOwnArgument) {
  struct Case {
    const char* CommandLine;
    bool bCloud;
  };
  // The switch has to be a whole argument, in any case, after "-" or "/". The path contains
  // "/cloud" but only inside another argument, "-Clouds" is a longer word, and the quotes make "
  // -Cloud" part of the model file's argument.
  for (const Case& C : {Case{"-Cloud", true}, Case{"/cloud", true}, Case{"-settings=a.json -CLOUD", true},
                        Case{"-ModelFile=/home/u/cloud/x.glb", false}, Case{"-Clouds", false},
                        Case{"\"-ModelFile=a -Cloud\"", false}, Case{"", false}}) {
    SCOPED_TRACE(C.CommandLine);
    // Built and taken down within each pass, so no engine is still running when the next command
    // line is tried.
    FKelvoTestEngine Engine(C.CommandLine);
    ASSERT_TRUE(Engine.Started());
    EXPECT_EQ(Engine.Hub()->IsRunningCloudMachine(), C.bCloud);
    EXPECT_EQ(Engine.Hub()->IsAutoLoginAllowed(), !C.bCloud);
  }
}

}  // namespace
