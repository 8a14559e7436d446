/*
 * Checks how JSON values convert to numbers, booleans, strings and containers, and that cloning an
 * object copies it deeply. The conversion tests are table driven: a row holds a value and the
 * results expected of it, where nullopt stands for a conversion that must fail. Outputs are preset
 * to marker values, so a failed read that still writes its output is caught. The last two tests
 * work through the fields of an FJsonObject, whose lookup by name ignores case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "engine/json/JsonValue.h"

namespace {

using FValuePtr = TSharedPtr<FJsonValue>;

FValuePtr Str(FString s) { return std::make_shared<FJsonValueString>(std::move(s)); }
FValuePtr Num(double d) { return std::make_shared<FJsonValueNumber>(d); }
FValuePtr Bool(bool b) { return std::make_shared<FJsonValueBoolean>(b); }

// The three expectations are independent, since one value may convert to several types: the string
// "1" reads as 1.0, as true and as "1", while "42" reads as a number but not as a boolean.
struct FConversionCase {
  const char* Label;
  FValuePtr Value;
  std::optional<double> Number;
  std::optional<bool> Boolean;
  std::optional<FString> String;
};

TEST(JsonValueTest, ConversionsBetweenTypes) {
  // A string counts as a number only when its whole text is a decimal number within range, so "
  // 7", "7x", "0x10" and "1e400" fail, though a leading plus or dot passes. Numbers turn into
  // short text here (0.1 gives "0.1"), unlike the 17 digits the JSON writer emits.
  const FConversionCase cases[] = {
      {"numeric string", Str("42"), 42.0, std::nullopt, "42"},
      {"negative fraction", Str("-2.5"), -2.5, std::nullopt, "-2.5"},
      {"leading plus", Str("+7"), 7.0, std::nullopt, "+7"},
      {"exponent", Str("1e3"), 1000.0, std::nullopt, "1e3"},
      {"leading dot", Str(".5"), 0.5, std::nullopt, ".5"},
      {"padded number", Str(" 7"), std::nullopt, std::nullopt, " 7"},
      {"trailing text", Str("7x"), std::nullopt, std::nullopt, "7x"},
      {"sign only", Str("-"), std::nullopt, std::nullopt, "-"},
      {"double sign", Str("+-5"), std::nullopt, std::nullopt, "+-5"},
      {"inf text", Str("inf"), std::nullopt, std::nullopt, "inf"},
      {"nan text", Str("nan"), std::nullopt, std::nullopt, "nan"},
      {"hex text", Str("0x10"), std::nullopt, std::nullopt, "0x10"},
      {"out of range", Str("1e400"), std::nullopt, std::nullopt, "1e400"},
      {"empty string", Str(""), std::nullopt, std::nullopt, ""},
      {"TRUE", Str("TRUE"), std::nullopt, true, "TRUE"},
      {"Yes", Str("Yes"), std::nullopt, true, "Yes"},
      {"digit one", Str("1"), 1.0, true, "1"},
      {"False", Str("False"), std::nullopt, false, "False"},
      {"no", Str("no"), std::nullopt, false, "no"},
      {"digit zero", Str("0"), 0.0, false, "0"},
      {"other word", Str("maybe"), std::nullopt, std::nullopt, "maybe"},
      {"integer number", Num(1920), 1920.0, true, "1920"},
      {"fraction number", Num(0.1), 0.1, true, "0.1"},
      {"negative number", Num(-0.5), -0.5, true, "-0.5"},
      {"zero number", Num(0), 0.0, false, "0"},
      {"true", Bool(true), 1.0, true, "true"},
      {"false", Bool(false), 0.0, false, "false"},
      {"null", std::make_shared<FJsonValueNull>(), std::nullopt, std::nullopt, std::nullopt},
      {"array", std::make_shared<FJsonValueArray>(std::vector<FValuePtr>{Num(1)}), std::nullopt, std::nullopt,
       std::nullopt},
      {"object", std::make_shared<FJsonValueObject>(std::make_shared<FJsonObject>()), std::nullopt, std::nullopt,
       std::nullopt},
  };
  for (const FConversionCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // No row expects -123, so an output still holding it proves that the failed conversion wrote
    // nothing.
    double number = -123.0;
    EXPECT_EQ(c.Value->TryGetNumber(number), c.Number.has_value());
    EXPECT_EQ(number, c.Number.value_or(-123.0)) << "a failed conversion leaves the output alone";

    // Two outputs with opposite starting values: with just one, a failed read that happened to
    // write the starting value would go unnoticed. For "maybe", true has to stay true and false
    // has to stay false.
    bool boolean = true;
    bool booleanFalse = false;
    EXPECT_EQ(c.Value->TryGetBool(boolean), c.Boolean.has_value());
    EXPECT_EQ(c.Value->TryGetBool(booleanFalse), c.Boolean.has_value());
    if (c.Boolean) {
      EXPECT_EQ(boolean, *c.Boolean);
      EXPECT_EQ(booleanFalse, *c.Boolean);
    } else {
      EXPECT_TRUE(boolean);
      EXPECT_FALSE(booleanFalse);
    }

    FString text = "unchanged";
    EXPECT_EQ(c.Value->TryGetString(text), c.String.has_value());
    EXPECT_EQ(text, c.String.value_or("unchanged"));
    // AsString has no way to report failure, so null, arrays and objects are expected to give an
    // empty string.
    EXPECT_EQ(c.Value->AsString(), c.String.value_or(""));
  }
}

TEST(JsonValueTest, Int32ReadsTruncateAndClamp) {
  constexpr std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t minInt = std::numeric_limits<std::int32_t>::min();
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Fractions are cut toward zero and the result is held to the int32 range: -2147483648.9
  // truncates to the minimum itself, and 2147483648.0, one past the maximum, clamps to 2147483647.
  // Infinities clamp too, but NaN has no nearest integer and fails.
  const struct {
    FValuePtr Value;
    std::optional<std::int32_t> Expected;
  } cases[] = {
      {Num(2.9), 2},
      {Num(-2.9), -2},
      {Num(1e300), maxInt},
      {Num(-1e300), minInt},
      {Num(2147483647.5), maxInt},
      {Num(2147483648.0), maxInt},
      {Num(-2147483648.9), minInt},
      {Num(-2147483649.0), minInt},
      {Num(inf), maxInt},
      {Num(-inf), minInt},
      {Num(std::nan("")), std::nullopt},
      {Str("7"), 7},
      {Str("-7.8"), -7},
      {Str("seven"), std::nullopt},
      {Bool(true), 1},
  };
  for (const auto& c : cases) {
    // The rows have no label, so the value's own text names the failing case.
    SCOPED_TRACE(c.Value->AsString());
    // 99 is not expected by a row, so it marks an output left untouched.
    std::int32_t out = 99;
    EXPECT_EQ(c.Value->TryGetNumber(out), c.Expected.has_value());
    EXPECT_EQ(out, c.Expected.value_or(99));
  }
}

TEST(JsonValueTest, FloatReadsNarrowWithoutUndefinedCasts) {
  float f = 0;
  ASSERT_TRUE(Num(0.1)->TryGetNumber(f));
  // Exact comparison is right here: 0.1 is inexact in both types, but the double narrows to the
  // same float as the literal 0.1f.
  EXPECT_EQ(f, 0.1f);
  ASSERT_TRUE(Num(1e300)->TryGetNumber(f));
  // 1e300 is far above the largest float, about 3.4e38. The expected result is an infinity of the
  // same sign, unlike the int32 reads, which stop at the largest finite value.
  EXPECT_EQ(f, std::numeric_limits<float>::infinity());
  ASSERT_TRUE(Num(-1e300)->TryGetNumber(f));
  EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
  // NaN survives the read as a float, whereas the same read into an int32 fails.
  ASSERT_TRUE(Num(std::nan(""))->TryGetNumber(f));
  EXPECT_TRUE(std::isnan(f));
  bool b = true;
  EXPECT_FALSE(Num(std::nan(""))->TryGetBool(b)) << "NaN is neither true nor false";
}

TEST(JsonValueTest, ContainerAccessorsAreNeutralOnOtherTypes) {
  EXPECT_TRUE(Num(1)->AsArray().empty());
  EXPECT_EQ(Str("x")->AsObject(), nullptr);
  // The value has the object type but holds a null pointer, which TryGetObject must treat as a
  // failure.
  const FJsonValueObject empty(nullptr);
  const TSharedPtr<FJsonObject>* object = nullptr;
  EXPECT_FALSE(empty.TryGetObject(object)) << "an object value without an object is no object";

  FJsonObject o;
  o.SetArrayField("List", {Num(1), Num(2)});
  o.SetObjectField("Child", std::make_shared<FJsonObject>());
  const std::vector<FValuePtr>* list = nullptr;
  EXPECT_TRUE(o.TryGetArrayField("LIST", list));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 2u);
  // "Child" exists but holds an object, so a typed read of it fails just as a missing field does.
  EXPECT_FALSE(o.TryGetArrayField("Child", list));
  EXPECT_TRUE(o.TryGetObjectField("child", object));
  EXPECT_FALSE(o.TryGetObjectField("Missing", object));
  std::int32_t n = 5;
  EXPECT_FALSE(o.TryGetNumberField("Missing", n));
  EXPECT_EQ(n, 5);
}

TEST(JsonValueTest, CloneSharesNothing) {
  // The child is reachable twice, as a field and as an array element. A clone that copied only the
  // top level, or left array elements shared, would let the edits below reach the original.
  auto child = std::make_shared<FJsonObject>();
  child->SetStringField("Name", "inner");
  FJsonObject original;
  original.SetObjectField("Child", child);
  original.SetArrayField("List", {Num(1), std::make_shared<FJsonValueObject>(child)});

  const TSharedPtr<FJsonObject> copy = original.Clone();
  const TSharedPtr<FJsonObject>* copiedChild = nullptr;
  ASSERT_TRUE(copy->TryGetObjectField("Child", copiedChild));
  (*copiedChild)->SetStringField("Name", "changed");
  const std::vector<FValuePtr>* copiedList = nullptr;
  ASSERT_TRUE(copy->TryGetArrayField("List", copiedList));
  ASSERT_EQ(copiedList->size(), 2u);
  (*copiedList)[1]->AsObject()->SetNumberField("Extra", 1);

  // Both edits went through the copy, one by way of the field and one by way of the array, so
  // neither may show in the original's child.
  EXPECT_EQ(child->TryGetField("Name")->AsString(), "inner");
  EXPECT_FALSE(child->HasField("Extra"));
  // The expected keys follow the order in which the fields were set.
  EXPECT_EQ(copy->Values.GetKeys(), (std::vector<FString>{"Child", "List"}));
}

}  // namespace
