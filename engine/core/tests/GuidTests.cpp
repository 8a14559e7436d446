/*
 * Checks that FGuid values are created distinct, and that printing and parsing agree in four
 * textual forms. Parsing is all or nothing: malformed text returns false and leaves the output
 * untouched.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/core/Guid.h"

TEST(Guid, NewGuidsAreValidDistinctAnd32UpperCaseHexDigits) {
  std::unordered_set<FGuid> seen;
  for (int i = 0; i < 200; ++i) {
    const FGuid g = FGuid::NewGuid();
    EXPECT_TRUE(g.IsValid());
    EXPECT_TRUE(seen.insert(g).second);
    const FString text = g.ToString();
    ASSERT_EQ(text.size(), 32u);
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), FString::npos) << text;
  }
}

TEST(Guid, FormatsAndParsesEveryTextualForm) {
  // The last word proves that leading zeros are kept. Hyphens group the digits 8-4-4-4-12 and so
  // cut through words: 89ABCDEF is printed as 89AB-CDEF.
  const FGuid g(0x0123ABCD, 0x4567EF01, 0x89ABCDEF, 0x00000001);
  struct Case {
    EGuidFormats Format;
    const char* Text;
  };
  const Case cases[] = {
      {EGuidFormats::Digits, "0123ABCD4567EF0189ABCDEF00000001"},
      {EGuidFormats::DigitsWithHyphens, "0123ABCD-4567-EF01-89AB-CDEF00000001"},
      {EGuidFormats::DigitsWithHyphensInBraces, "{0123ABCD-4567-EF01-89AB-CDEF00000001}"},
      {EGuidFormats::DigitsWithHyphensInParentheses, "(0123ABCD-4567-EF01-89AB-CDEF00000001)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(g.ToString(c.Format), c.Text);
    FGuid parsed;
    ASSERT_TRUE(FGuid::Parse(c.Text, parsed));
    EXPECT_EQ(parsed, g);
    ASSERT_TRUE(FGuid::Parse(kelvo::str::ToLower(c.Text), parsed));
    EXPECT_EQ(parsed, g);
  }
  EXPECT_EQ(g.ToString(), cases[0].Text);
}

TEST(Guid, ParseRejectsMalformedTextAndLeavesTheOutputAlone) {
  const FGuid original(1, 2, 3, 4);
  // Covers empty text, 31 and 33 digits, a non-hex letter, a wrong separator, a misplaced hyphen,
  // mismatched brackets and a plus sign. The last has the right length of 32, but number parsers
  // such as strtoul would accept its sign.
  for (const char* bad :
       {"", "0123ABCD4567EF0189ABCDEF0000000", "0123ABCD4567EF0189ABCDEF000000012", "0123ABCD4567EF0189ABCDEF0000000G",
        "0123ABCD-4567-EF01-89AB_CDEF00000001", "0123ABCD45-67-EF01-89AB-CDEF00000001",
        "{0123ABCD-4567-EF01-89AB-CDEF00000001)", "+123ABCD4567EF0189ABCDEF00000001"}) {
    SCOPED_TRACE(bad);
    FGuid out = original;
    EXPECT_FALSE(FGuid::Parse(bad, out));
    EXPECT_EQ(out, original);
  }
  FGuid zero;
  EXPECT_FALSE(zero.IsValid());
  // Parse reports whether the text is well formed, not whether the result is valid, so all zeros
  // parse successfully.
  ASSERT_TRUE(FGuid::Parse("00000000000000000000000000000000", zero));
  EXPECT_FALSE(zero.IsValid());
}
