/*
 * Feeds text to the JSON parser and checks the resulting values, or the null that stands for
 * refused text. The cases cover key folding, root kinds, malformed and cut-off input, the nesting
 * limit, and how strings and numbers are decoded. Each test parses its own text, so they share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/json/JsonValue.h"

namespace {

TEST(JsonReaderTest, ObjectKeysKeepOrderAndFoldCase) {
  // "Key", "KEY" and "key" are one field, so five members leave three keys.
  const TSharedPtr<FJsonObject> o = kelvo::json::ParseObject(R"({"b": 1, "Key": 2, "a": 3, "KEY": 4, "key": 5})");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Values.GetKeys(), (std::vector<FString>{"b", "Key", "a"}))
      << "a repeated key keeps its first place and spelling";
  double v = 0;
  ASSERT_TRUE(o->TryGetNumberField("key", v));
  EXPECT_EQ(v, 5.0) << "the last value wins";
}

TEST(JsonReaderTest, RootsOfEveryKind) {
  const TSharedPtr<FJsonValue> array = kelvo::json::Parse(" [1, \"two\", [], {}] ");
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->Type, EJson::Array);
  ASSERT_EQ(array->AsArray().size(), 4u);
  EXPECT_EQ(array->AsArray()[1]->AsString(), "two");
  EXPECT_EQ(array->AsArray()[2]->Type, EJson::Array);
  EXPECT_EQ(array->AsArray()[3]->Type, EJson::Object);
  EXPECT_EQ(kelvo::json::ParseObject("[1, 2]"), nullptr) << "an array root is not an object";

  const TSharedPtr<FJsonValue> number = kelvo::json::Parse("3.5");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->AsNumber(), 3.5);
  // A JSON null is a real value object, which sets it apart from the null pointer returned on
  // failure.
  ASSERT_NE(kelvo::json::Parse("null"), nullptr);
  EXPECT_TRUE(kelvo::json::Parse("null")->IsNull());
  EXPECT_EQ(kelvo::json::ParseObject("\"text\""), nullptr);
}

TEST(JsonReaderTest, MalformedTextIsNull) {
  // Besides broken punctuation, the list holds a number too large for a double, unpaired
  // surrogates, raw control characters and invalid UTF-8 such as an overlong form. The last two
  // entries give their length because a plain literal would end at the NUL byte.
  const std::string cases[] = {
      "",
      "   ",
      "{",
      "}",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\":}",
      "{\"a\" 1}",
      "{\"a\":1",
      "{\"a\":[1,2",
      "{\"a\":\"unterminated",
      "{'a':1}",
      "{a:1}",
      "[1] x",
      "{} {}",
      "nul",
      "01",
      "1e400",
      "-",
      "\"\\uD800\"",
      "\"\\uDC00\"",
      "\"\\uD800\\u0041\"",
      "\"\\x\"",
      "\"\\u12\"",
      "\"raw\nnewline\"",
      "\"\xff\"",
      "\"\xc3\"",
      "\"\xc0\xaf\"",
      "\"\xed\xa0\x80\"",
      "/* comment */ {}",
      std::string("{\"a\":1}\0", 8),
      std::string("{\"a\":1}\0garbage", 15),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(kelvo::json::Parse(text), nullptr);
    EXPECT_EQ(kelvo::json::ParseObject(text), nullptr);
  }
}

TEST(JsonReaderTest, TruncatedDocumentsAreNull) {
  const std::string text = R"({"a": [1, 2.5, true, null, "s\u00e9"], "b": {"c": {}}})";
  ASSERT_NE(kelvo::json::ParseObject(text), nullptr);
  // Tries each proper prefix, from empty to one character short. The root's closing brace is the
  // last character, so none of them is complete.
  for (std::size_t n = 0; n < text.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(kelvo::json::ParseObject(std::string_view(text).substr(0, n)), nullptr);
  }
}

TEST(JsonReaderTest, NestingIsLimited) {
  // Wraps the number 1 in depth containers: a depth of 2 gives [[1]] or {"a":{"a":1}}.
  const auto nested = [](std::size_t depth, bool objects) {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += objects ? "{\"a\":" : "[";
    s += "1";
    for (std::size_t i = 0; i < depth; ++i) s += objects ? "}" : "]";
    return s;
  };
  constexpr std::size_t limit = kelvo::json::MaxNestingDepth;
  for (const bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    // Pins both sides of the limit: 512 open containers are accepted and the 513th is refused.
    EXPECT_NE(kelvo::json::Parse(nested(limit, objects)), nullptr);
    EXPECT_EQ(kelvo::json::Parse(nested(limit + 1, objects)), nullptr);
    EXPECT_EQ(kelvo::json::Parse(nested(200000, objects)), nullptr) << "deep text must not exhaust the stack";
    // Openers with no closers must also fail cleanly, whether the nesting limit or the grammar
    // stops them first.
    EXPECT_EQ(kelvo::json::Parse(std::string(200000, objects ? '{' : '[')), nullptr);
  }
}

TEST(JsonReaderTest, StringsAndNumbers) {
  const TSharedPtr<FJsonObject> o = kelvo::json::ParseObject(
      R"({"s": "q\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00", "raw": "ü€", "nul": "a\u0000b",)"
      R"( "big": 9007199254740993, "huge": 18446744073709551616, "neg": -9223372036854775809, "e": -1.5e-3})");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->TryGetField("s")->AsString(), "q\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(o->TryGetField("raw")->AsString(), "\xc3\xbc\xe2\x82\xac");
  // An escaped NUL is valid and stays inside the string, unlike the raw NUL byte that Parse
  // refuses.
  EXPECT_EQ(o->TryGetField("nul")->AsString(), std::string("a\0b", 3));
  // 9007199254740993 is 2^53 + 1, which lies halfway between two doubles and rounds to the even
  // one, 2^53.
  EXPECT_EQ(o->TryGetField("big")->AsNumber(), 9007199254740992.0) << "numbers are doubles";
  // 2^64 is one past the unsigned 64-bit range, and the negative number below is one past the
  // signed range. Both must arrive as doubles instead of failing or wrapping.
  EXPECT_EQ(o->TryGetField("huge")->AsNumber(), 18446744073709551616.0);
  EXPECT_EQ(o->TryGetField("neg")->AsNumber(), -9223372036854775808.0);
  EXPECT_EQ(o->TryGetField("e")->AsNumber(), -1.5e-3);
}

}  // namespace
