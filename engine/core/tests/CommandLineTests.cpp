/*
 * Pins down how the command line is built from argv and how values and switches are read back from
 * it. Tables of streams cover quoting, separators, letter case and near misses for FParse::Value
 * and FParse::Param. The last test joins both halves: a line made by BuildFromArgV must give the
 * original path again when parsed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/CommandLine.h"

TEST(CommandLine, ValueAndParamFollowTheEngineRules) {
  const FString longName(1500, 'n');
  struct Case {
    const char* Name;
    FString Stream;
    const char* Key;
    bool bStopOnSeparator;
    std::optional<FString> Value;  // nullopt: not found
  };
  const Case values[] = {
      {"plain", "-CurrentScene=MyPack:Studio -ModelFile=x.glb", "-CurrentScene=", true, "MyPack:Studio"},
      {"quoted with a space", "-CurrentScene=MyPack:Studio -ModelFile=\"C:/My Models/car.glb\" -x", "-ModelFile=", true,
       "C:/My Models/car.glb"},
      {"quoted keeps separators", "-ModelFile=\"a,b).glb\"", "-ModelFile=", true, "a,b).glb"},
      {"unterminated quote runs to the end", "-ModelFile=\"a b", "-ModelFile=", true, "a b"},
      {"cut at comma", "-ModelFile=C:/a,b.glb", "-ModelFile=", true, "C:/a"},
      {"cut at parenthesis", "-ModelFile=C:/a)b.glb", "-ModelFile=", true, "C:/a"},
      {"no cut without separators", "-ModelFile=C:/a,b).glb -y", "-ModelFile=", false, "C:/a,b).glb"},
      {"key ignores case", "-modelfile=x.glb", "-ModelFile=", true, "x.glb"},
      {"empty value", "-ModelFile= -x", "-ModelFile=", true, ""},
      {"missing", "-Other=1", "-ModelFile=", true, std::nullopt},
      {"key inside quotes is not a key", "-Settings=\"-ModelFile=bad\"", "-ModelFile=", true, std::nullopt},
      {"ends at a tab", "-Settings=a.json\t-x", "-Settings=", true, "a.json"},
  };
  for (const auto& c : values) {
    SCOPED_TRACE(c.Name);
    // The marker tells a missing key, which must leave the output alone, from an empty value,
    // which must overwrite it with "".
    FString out = "unchanged";
    EXPECT_EQ(FParse::Value(c.Stream, c.Key, out, c.bStopOnSeparator), c.Value.has_value());
    EXPECT_EQ(out, c.Value.value_or("unchanged"));
  }

  FName name;
  ASSERT_TRUE(FParse::Value("-CurrentHDR=" + longName + " -x", "-CurrentHDR=", name));
  // A value read into an FName is cut to 1023 characters, here from 1500.
  EXPECT_EQ(name.ToString(), FString(1023, 'n'));
  // Exactly 1023 characters still pass whole, even at the very end of the stream.
  ASSERT_TRUE(FParse::Value("-CurrentHDR=" + FString(1023, 'm'), "-CurrentHDR=", name));
  EXPECT_EQ(name.ToString().size(), 1023u);

  struct SwitchCase {
    const char* Stream;
    bool bCloud;
  };
  // A switch needs a leading dash or slash and must match as a whole word. The path cases show
  // that a slash inside a value does not start a switch, and the quoted one that a dash after a
  // space does not either while the quotes are open.
  const SwitchCase switches[] = {
      {"-Cloud", true},
      {"-cloud", true},
      {"/CLOUD", true},
      {"-Settings=a.json -Cloud -ModelFile=b", true},
      {"-Cloudy", false},
      {"-Cloud=1", false},
      {"Cloud", false},
      {"-ModelFile=/home/me/cloud", false},
      {"-ModelFile=C:/cloud/car.glb", false},
      {"-ModelFile=\"/my files/ -cloud\"", false},
      {"-NoCloud", false},
      {"", false},
  };
  for (const auto& c : switches) {
    SCOPED_TRACE(c.Stream);
    EXPECT_EQ(FParse::Param(c.Stream, "Cloud"), c.bCloud);
  }
}

TEST(CommandLine, NumbersClampAndIgnoreTheLocale) {
  int32 i = 0;
  float f = 0;
  EXPECT_TRUE(FParse::Value("-HRes=3840", "-HRes=", i));
  EXPECT_EQ(i, 3840);
  // Too large for 32 bits, so the result is the int32 maximum and not a wrapped number.
  EXPECT_TRUE(FParse::Value("-HRes=99999999999", "-HRes=", i));
  EXPECT_EQ(i, 2147483647);
  // The return value says that the key was found, not that a number followed; text without digits
  // reads as 0.
  EXPECT_TRUE(FParse::Value("-HRes=abc", "-HRes=", i));
  EXPECT_EQ(i, 0);
  // The comma ends the number and is not taken as a decimal sign.
  EXPECT_TRUE(FParse::Value("-Scale=1.25,2", "-Scale=", f));
  EXPECT_FLOAT_EQ(f, 1.25f);
  EXPECT_FALSE(FParse::Value("-Other=1", "-HRes=", i));
}

TEST(CommandLine, BuildFromArgVQuotesArgumentsWithSpaces) {
  const char* argv[] = {"kelvo", "-Cloud", "-ModelFile=/my models/car.glb", "two words", "-Settings=a.json"};
  const FString line = FCommandLine::BuildFromArgV(5, argv);
  // The program name is dropped. For a key=value argument the quotes go after the equals sign,
  // where FParse::Value looks for them; a bare argument is quoted whole.
  EXPECT_EQ(line, "-Cloud -ModelFile=\"/my models/car.glb\" \"two words\" -Settings=a.json");

  // This replaces the line that Get returns from here on, so a test that relies on it should set
  // its own.
  FCommandLine::Set(line);
  EXPECT_EQ(FCommandLine::Get(), line);
  FString model;
  ASSERT_TRUE(FParse::Value(FCommandLine::Get(), "-ModelFile=", model));
  EXPECT_EQ(model, "/my models/car.glb");
  EXPECT_TRUE(FParse::Param(FCommandLine::Get(), "Cloud"));
  // With only the program name there is nothing left to join.
  EXPECT_EQ(FCommandLine::BuildFromArgV(1, argv), "");
}
