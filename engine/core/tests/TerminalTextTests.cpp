/*
 * Feeds EscapeForTerminal fixed inputs and compares the exact result: control bytes become
 * printable escapes, ordinary UTF-8 passes through, and the length limit does not split an escape.
 */
#include <gtest/gtest.h>

#include "engine/core/TerminalText.h"

namespace {

TEST(TerminalTextTest, ControlCharactersBecomeVisibleEscapes) {
  struct Case {
    std::string_view In;
    const char* Out;
  };
  for (const Case& C : {Case{"plain text", "plain text"}, Case{"two\nlines\r\n", "two\\nlines\\r\\n"},
                        Case{"\x1b[2Kkelvo: rendered x", "\\x1b[2Kkelvo: rendered x"},
                        Case{"tab\there\x07\x7f", "tab\\there\\x07\\x7f"}, Case{"back\\slash", "back\\\\slash"},
                        Case{std::string_view("nul\0end", 7), "nul\\x00end"},
                        Case{"C1 \xc2\x9b"
                             "31m",
                             "C1 \\u009b31m"},
                        Case{"stray \x9b byte", "stray \\x9b byte"},
                        Case{"caf\xc3\xa9 \xc4\x81 \xe2\x82\xac", "caf\xc3\xa9 \xc4\x81 \xe2\x82\xac"}}) {
    EXPECT_EQ(kelvo::str::EscapeForTerminal(C.In), C.Out) << C.In;
  }
}

TEST(TerminalTextTest, LongTextIsCut) {
  const FString Long(5000, 'a');
  // The limit leaves out the dots, so the result has 103 characters.
  const FString Shown = kelvo::str::EscapeForTerminal(Long, 100);
  EXPECT_EQ(Shown, FString(100, 'a') + "...");
  // An escape is never cut in half.
  EXPECT_EQ(kelvo::str::EscapeForTerminal("ab\n", 3), "ab...");
}

}  // namespace
