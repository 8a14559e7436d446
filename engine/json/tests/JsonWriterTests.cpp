/*
 * Pins the exact text of the two JSON writers, pretty and condensed, and checks that what they
 * write parses back. Small builders assemble documents from nested initializer lists, so a table
 * row shows a document beside its text. The pretty form is compared byte for byte, with CRLF line
 * ends and tabs. Numbers and string values are tested through the condensed form, where no layout
 * gets in the way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/json/JsonValue.h"

namespace {

using FValuePtr = TSharedPtr<FJsonValue>;
using FValues = std::vector<FValuePtr>;

FValuePtr Str(FString s) { return std::make_shared<FJsonValueString>(std::move(s)); }
FValuePtr Num(double d) { return std::make_shared<FJsonValueNumber>(d); }
FValuePtr Bool(bool b) { return std::make_shared<FJsonValueBoolean>(b); }
FValuePtr Null() { return std::make_shared<FJsonValueNull>(); }
FValuePtr Arr(FValues items) { return std::make_shared<FJsonValueArray>(std::move(items)); }
// Takes a list of pairs, so that members are set in the order written, which the expected texts
// follow.
FValuePtr Obj(std::initializer_list<std::pair<FString, FValuePtr>> members) {
  auto o = std::make_shared<FJsonObject>();
  for (const auto& [k, v] : members) o->SetField(k, v);
  return std::make_shared<FJsonValueObject>(o);
}
// Returns a plain object where Obj wraps one in a value, because the writers take their root as an
// FJsonObject.
FJsonObject Doc(std::initializer_list<std::pair<FString, FValuePtr>> members) {
  FJsonObject o;
  for (const auto& [k, v] : members) o.SetField(k, v);
  return o;
}

TEST(JsonWriterTest, PrettyLayout) {
  // In an array, numbers, booleans and nulls share a line, while a string, object or nested array
  // takes its own. In the mixed row 1 stays beside the bracket, "x" gets a line, and 2, true and
  // null share the next. The closing bracket moves to a new line only when the last element had
  // its own. An empty array stays "[]", but an empty object still spans two lines.
  const struct {
    const char* Label;
    FJsonObject Root;
    const char* Expected;
  } cases[] = {
      {"empty root", Doc({}), "{\r\n}"},
      {"scalar members", Doc({{"a", Num(1)}, {"b", Bool(false)}, {"c", Null()}, {"d", Str("x")}}),
       "{\r\n\t\"a\": 1,\r\n\t\"b\": false,\r\n\t\"c\": null,\r\n\t\"d\": \"x\"\r\n}"},
      {"numbers on one line", Doc({{"res", Arr({Num(1920), Num(1080)})}}), "{\r\n\t\"res\": [ 1920, 1080 ]\r\n}"},
      {"empty array", Doc({{"a", Arr({})}}), "{\r\n\t\"a\": []\r\n}"},
      {"empty child object", Doc({{"o", Obj({})}}), "{\r\n\t\"o\":\r\n\t{\r\n\t}\r\n}"},
      {"child object", Doc({{"o", Obj({{"k", Obj({{"n", Num(2)}})}})}}),
       "{\r\n\t\"o\":\r\n\t{\r\n\t\t\"k\":\r\n\t\t{\r\n\t\t\t\"n\": 2\r\n\t\t}\r\n\t}\r\n}"},
      {"strings one per line", Doc({{"s", Arr({Str("x"), Str("y")})}}),
       "{\r\n\t\"s\": [\r\n\t\t\"x\",\r\n\t\t\"y\"\r\n\t]\r\n}"},
      {"mixed elements", Doc({{"m", Arr({Num(1), Str("x"), Num(2), Bool(true), Null()})}}),
       "{\r\n\t\"m\": [ 1,\r\n\t\t\"x\",\r\n\t\t2, true, null ]\r\n}"},
      {"objects in an array", Doc({{"a", Arr({Obj({{"k", Num(1)}}), Obj({})})}}),
       "{\r\n\t\"a\": [\r\n\t\t{\r\n\t\t\t\"k\": 1\r\n\t\t},\r\n\t\t{\r\n\t\t}\r\n\t]\r\n}"},
      {"arrays in an array", Doc({{"a", Arr({Arr({Num(1), Num(2)}), Arr({}), Arr({Str("s")})})}}),
       "{\r\n\t\"a\": [\r\n\t\t[ 1, 2 ],\r\n\t\t[],\r\n\t\t[\r\n\t\t\t\"s\"\r\n\t\t]\r\n\t]\r\n}"},
      {"member after containers", Doc({{"a", Arr({Num(1)})}, {"o", Obj({})}, {"z", Num(0)}}),
       "{\r\n\t\"a\": [ 1 ],\r\n\t\"o\":\r\n\t{\r\n\t},\r\n\t\"z\": 0\r\n}"},
      {"empty and null values", Doc({{"n", FValuePtr()}, {"o", std::make_shared<FJsonValueObject>(nullptr)}}),
       "{\r\n\t\"n\": null,\r\n\t\"o\": null\r\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(kelvo::json::WritePretty(c.Root), c.Expected);
  }
}

TEST(JsonWriterTest, NumbersAsG17) {
  const double inf = std::numeric_limits<double>::infinity();
  // Seventeen significant digits bring a double back exactly, which is why 0.1 shows its rounding.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal has become
  // 9007199254740992 before the writer sees it. JSON has no NaN or infinity, hence null.
  const struct {
    double Value;
    const char* Expected;
  } cases[] = {
      {1920, "1920"},
      {-3, "-3"},
      {0.5, "0.5"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {0.1, "0.10000000000000001"},
      {-0.0, "-0"},
      {1e21, "1e+21"},
      {1.5e-7, "1.4999999999999999e-07"},
      {9007199254740993.0, "9007199254740992"},
      {std::nan(""), "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    EXPECT_EQ(kelvo::json::WriteCondensed(Doc({{"n", Num(c.Value)}})), FString("{\"n\":") + c.Expected + "}");
  }
}

TEST(JsonWriterTest, StringEscapes) {
  // The zero byte is appended separately, since text taken from a character pointer ends at its
  // first zero.
  const FString text = FString("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f \xc3\xa9\xf0\x9f\x98\x80") + FString(1, '\0');
  // Quotes, backslashes and characters below 0x20 are escaped, with the short form where JSON has
  // one. The slash, 0x7f and the UTF-8 bytes pass through as they are.
  const FString expected = "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xc3\xa9\xf0\x9f\x98\x80\\u0000\"";
  EXPECT_EQ(kelvo::json::WriteCondensed(Doc({{"k", Str(text)}})), "{\"k\":" + expected + "}");
  EXPECT_EQ(kelvo::json::WritePretty(Doc({{"a\"b", Num(1)}})), "{\r\n\t\"a\\\"b\": 1\r\n}") << "keys are escaped too";

  const TSharedPtr<FJsonObject> back = kelvo::json::ParseObject(kelvo::json::WritePretty(Doc({{"k", Str(text)}})));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->TryGetField("k")->AsString(), text);
}

TEST(JsonWriterTest, CondensedAndRoundTrip) {
  const FJsonObject doc = Doc({{"a", Arr({Num(1), Str("x"), Obj({}), Arr({})})},
                               {"b", Obj({{"c", Null()}, {"d", Bool(true)}})},
                               {"e", Num(0.25)}});
  const FString condensed = kelvo::json::WriteCondensed(doc);
  EXPECT_EQ(condensed, R"({"a":[1,"x",{},[]],"b":{"c":null,"d":true},"e":0.25})");
  // Both layouts must parse to the same document. Writing each result condensed again makes them
  // comparable as text, which covers member order as well as values.
  for (const FString& text : {condensed, kelvo::json::WritePretty(doc)}) {
    const TSharedPtr<FJsonObject> back = kelvo::json::ParseObject(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(kelvo::json::WriteCondensed(*back), condensed);
  }
}

}  // namespace
