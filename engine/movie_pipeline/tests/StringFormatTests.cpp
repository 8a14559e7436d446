#include <gtest/gtest.h>

#include "engine/movie_pipeline/StringFormat.h"

namespace {

struct FFormatCase {
  const char* Format;
  const char* Expected;
};

TEST(FormatNamed, ReplacesKnownTokensAndLeavesTheRest) {
  const FStringFormatNamedArguments args{{"a", "1"}, {"b", "two"}, {"Frame_Number", "0007"}, {"empty", ""}};
  const FFormatCase cases[] = {
      {"{a}_{b}", "1_two"},
      {"{frame_number}", "0007"},  // names compare without case
      {"{FRAME_NUMBER}.png", "0007.png"},
      {"{unknown}_{a}", "{unknown}_1"},  // unknown tokens stay as written
      {"x{empty}y", "xy"},
      {"{a", "{a"},  // no closing brace: text
      {"a}b", "a}b"},
      {"{x{a}}", "{x1}"},  // the inner token is the token
      {"{}", "{}"},
      {"{a}{a}{a}", "111"},
      {"", ""},
      {"no tokens", "no tokens"},
  };
  for (const FFormatCase& c : cases) EXPECT_EQ(kelvo::str::FormatNamed(c.Format, args), c.Expected) << c.Format;
}

TEST(FormatNamed, ValuesAreNotExpandedAgain) {
  const FStringFormatNamedArguments args{{"a", "{b}"}, {"b", "B"}};
  EXPECT_EQ(kelvo::str::FormatNamed("{a}", args), "{b}");
}

}  // namespace
