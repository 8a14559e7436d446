/*
 * Exercises the console manager, from registering variables and commands to lookup, set
 * priorities, type conversion and typed user input. The manager is one object for the whole
 * process and registrations outlast a test, so the tests use their own names under "Test." and do
 * not depend on each other's values. Log output is captured where the message is the only visible
 * result.
 */
#include <gtest/gtest.h>

#include "engine/core/ConsoleManager.h"
#include "engine/core/Log.h"

namespace {

// Registered while static data is initialised, possibly before the manager exists.
TAutoConsoleVariable<int32> CVarStaticInt("Test.Static.Int", 7, "Registered at start-up.");
FAutoConsoleVariable CVarStaticString("Test.Static.String", "LOCAL", "Which renderer (LOCAL|CLOUD).");

// Shorthand for the one shared manager.
IConsoleManager& Console() { return IConsoleManager::Get(); }

}  // namespace

TEST(ConsoleManager, StaticRegistrationsAndEngineVariablesExist) {
  EXPECT_EQ(CVarStaticInt.GetValueOnGameThread(), 7);
  // Compares pointers: the lower-case lookup must reach the same variable object that the static
  // wrapper holds.
  EXPECT_EQ(Console().FindConsoleVariable("test.static.int"), CVarStaticInt.AsVariable());
  EXPECT_EQ(CVarStaticString->GetString(), "LOCAL");
  EXPECT_EQ(CVarStaticString->GetHelp(), "Which renderer (LOCAL|CLOUD).");

  struct Case {
    const char* Name;
    const char* Value;
  };
  // Variables the engine registers itself. They must still hold their defaults, so a test that
  // changes one of them would break this check if it ran first.
  for (const Case& c :
       {Case{"t.IdleWhenNotForeground", "0"}, Case{"ShowFlag.PathTracing", "2"}, Case{"r.setres", "1280x720w"}}) {
    SCOPED_TRACE(c.Name);
    IConsoleVariable* var = Console().FindConsoleVariable(c.Name);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->GetString(), c.Value);
    // Shows that the value is the registered default and that nothing has set it since.
    EXPECT_EQ(var->GetSetBy(), ECVF_SetByConstructor);
    EXPECT_FALSE(var->GetHelp().empty());
  }
  EXPECT_EQ(Console().FindConsoleVariable("No.Such.Variable"), nullptr);
}

TEST(ConsoleManager, LookupIgnoresCaseAndKeepsOneVariablePerName) {
  IConsoleVariable* var = Console().RegisterConsoleVariable("Test.Case.Movie.FPS", 60, "Frame rate.");
  EXPECT_EQ(Console().FindConsoleVariable("TEST.CASE.MOVIE.fps"), var);
  // Capturing starts after the first registration, so the message can only come from the second.
  FScopedLogCapture capture;
  // Registering a taken name returns the existing variable and drops the new default, which is why
  // the value below is still 60 and not 30.
  EXPECT_EQ(Console().RegisterConsoleVariable("test.case.movie.FPS", 30, "Again."), var);
  EXPECT_TRUE(capture.Contains("already registered"));
  EXPECT_EQ(var->GetInt(), 60);
}

TEST(ConsoleManager, ALowerPrioritySetIsIgnored) {
  IConsoleVariable* var = Console().RegisterConsoleVariable("Test.Priority", 0, "Priority.");
  struct Step {
    EConsoleVariableFlags SetBy;
    const char* Value;
    int32 Expected;
  };
  // A set takes effect when its source ranks at least as high as the one that set the current
  // value. Each text is the number of its step, so the expected value names the step that last
  // won: step 3 leaves 2 in place because scalability ranks below the game setting, while step 7
  // replaces 6 because equal rank is enough.
  const Step steps[] = {
      {ECVF_SetByScalability, "1", 1},
      {ECVF_SetByGameSetting, "2", 2},
      {ECVF_SetByScalability, "3", 2},
      {ECVF_SetByCommandline, "4", 4},
      {ECVF_SetByConsoleVariablesIni, "5", 4},
      {ECVF_SetByCode, "6", 6},
      {ECVF_SetByCode, "7", 7},
      {ECVF_SetByConsole, "8", 8},
      {ECVF_SetByCode, "9", 8},
      {ECVF_SetByConstructor, "10", 8},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Value);
    var->Set(s.Value, s.SetBy);
    EXPECT_EQ(var->GetInt(), s.Expected);
  }
  // The refused sets in the last two steps must not change the recorded source either.
  EXPECT_EQ(var->GetSetBy(), ECVF_SetByConsole);
  EXPECT_STREQ(GetConsoleVariableSetByName(var->GetSetBy()), "Console");
}

TEST(ConsoleManager, ValuesParseAndConvertBetweenTypes) {
  IConsoleVariable* i = Console().RegisterConsoleVariable("Test.Parse.Int", 0, "int");
  IConsoleVariable* f = Console().RegisterConsoleVariable("Test.Parse.Float", 1.0f, "float");
  IConsoleVariable* s = Console().RegisterConsoleVariable("Test.Parse.String", FString("x"), "string");

  struct IntCase {
    const char* Text;
    int32 Value;
  };
  // Integers ignore outer spaces, drop the fraction, read text without digits as 0 and clamp at
  // both ends of the range. The minimum is written as a subtraction because 2147483648 does not
  // fit an int literal.
  for (const IntCase& c : {IntCase{"42", 42}, IntCase{" -3 ", -3}, IntCase{"1.9", 1}, IntCase{"abc", 0},
                           IntCase{"99999999999", 2147483647}, IntCase{"-99999999999", -2147483647 - 1}}) {
    SCOPED_TRACE(c.Text);
    i->Set(c.Text);
    EXPECT_EQ(i->GetInt(), c.Value);
  }
  i->Set("5");
  EXPECT_EQ(i->GetString(), "5");
  EXPECT_FLOAT_EQ(i->GetFloat(), 5.0f);

  f->Set("1.5");
  EXPECT_FLOAT_EQ(f->GetFloat(), 1.5f);
  // Reading a float as an integer cuts the fraction off: 1.5 gives 1.
  EXPECT_EQ(f->GetInt(), 1);
  EXPECT_EQ(f->GetString(), "1.5");
  f->Set(0.0f);
  // Floats print in their shortest form, without trailing zeros.
  EXPECT_EQ(f->GetString(), "0");
  f->Set("2.5e1");
  EXPECT_FLOAT_EQ(f->GetFloat(), 25.0f);

  s->Set("1920x1080f");
  EXPECT_EQ(s->GetString(), "1920x1080f");
  // The leading digits count and parsing stops at the "x", so a resolution string yields its
  // width.
  EXPECT_EQ(s->GetInt(), 1920);
  i->Set(int32(12));
  EXPECT_EQ(i->GetInt(), 12);
}

TEST(ConsoleManager, UserInputShowsSetsAndRunsCommands) {
  IConsoleVariable* var = Console().RegisterConsoleVariable("Test.Input.Res", FString("1280x720w"), "res");
  // Set from code first, so that the typed value further down has a lower rank to override.
  var->Set("800x600w", ECVF_SetByCode);

  FScopedLogCapture capture;
  // A name on its own prints the current value to the log and changes nothing.
  EXPECT_TRUE(Console().ProcessUserConsoleInput("test.input.res"));
  EXPECT_TRUE(capture.Contains("800x600w"));

  // Spaces around the name and the value are dropped, and typed input is recorded with console
  // rank.
  EXPECT_TRUE(Console().ProcessUserConsoleInput("  Test.Input.Res   1920x1080f  "));
  EXPECT_EQ(var->GetString(), "1920x1080f");
  EXPECT_EQ(var->GetSetBy(), ECVF_SetByConsole);
  var->Set("1x1w", ECVF_SetByCode);  // code ranks below the console now
  EXPECT_EQ(var->GetString(), "1920x1080f");

  // Quotes keep the inner space and are not part of the stored value.
  EXPECT_TRUE(Console().ProcessUserConsoleInput("Test.Input.Res \"3 spaces\""));
  EXPECT_EQ(var->GetString(), "3 spaces");

  std::vector<FString> received;
  int calls = 0;
  Console().RegisterConsoleCommand("Test.Input.Cmd", "help", [&](const std::vector<FString>& args) {
    received = args;
    ++calls;
  });
  EXPECT_TRUE(Console().ProcessUserConsoleInput("TEST.INPUT.CMD a  b\tc"));
  // Arguments split on runs of spaces and on tabs, so the double space does not produce an empty
  // one.
  EXPECT_EQ(received, (std::vector<FString>{"a", "b", "c"}));
  EXPECT_TRUE(Console().ProcessUserConsoleInput("Test.Input.Cmd"));
  // The handler runs without arguments too and gets an empty list, which replaces the three from
  // the call before.
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(calls, 2);
  // Commands share the input line with variables but are not returned by a variable lookup.
  EXPECT_EQ(Console().FindConsoleVariable("Test.Input.Cmd"), nullptr);

  FAutoConsoleCommand noArgs("Test.Input.NoArgs", "help", [&] { ++calls; });
  // A handler that takes no arguments still runs when some are typed; they are discarded.
  EXPECT_TRUE(Console().ProcessUserConsoleInput("Test.Input.NoArgs ignored"));
  EXPECT_EQ(calls, 3);

  // False means that no variable or command was named, which covers empty and blank lines as well.
  EXPECT_FALSE(Console().ProcessUserConsoleInput("Unknown.Thing 1"));
  EXPECT_FALSE(Console().ProcessUserConsoleInput(""));
  EXPECT_FALSE(Console().ProcessUserConsoleInput("   "));
}

TEST(ConsoleManager, ReadOnlyVariablesRefuseTheConsoleButNotCode) {
  IConsoleVariable* var = Console().RegisterConsoleVariable("Test.ReadOnly", 1, "ro", ECVF_ReadOnly);
  // True although the value is refused: the result says that the name was recognised, not that the
  // set took effect.
  EXPECT_TRUE(Console().ProcessUserConsoleInput("Test.ReadOnly 5"));
  EXPECT_EQ(var->GetInt(), 1);
  // The read-only flag blocks typed input alone, so a set from code goes through and gives 6.
  var->Set("6", ECVF_SetByCode);
  EXPECT_EQ(var->GetInt(), 6);
}
