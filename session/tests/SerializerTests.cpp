/*
 * Exercises a JSON reader and writer: the text layout it produces, the conversions its reads make,
 * the cursor that scopes move, and what a failed load leaves behind. The fixture gives each test a
 * fresh serializer object and collects it afterwards. Writes go to the object at the cursor, while
 * ToString gives the text from the root wherever the cursor stands. The read tests are tables of
 * keys, and their output variables start at marker values so that a failed read shows if it
 * touches them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "session/Serializer.h"

namespace {

class SerializerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The serializer comes from NewObject and not from a smart pointer, so it is marked first and
    // then collected; a collection before the mark would leave it for a later one.
    Serializer->MarkAsGarbage();
    CollectGarbage();
  }

  USerializer* Serializer = NewObject<USerializer>();
};

// Opened as binary so that the \r\n line ends reach the comparison unchanged. A file that cannot
// be opened gives an empty string.
FString ReadFixture(const char* name) {
  std::ifstream in(FString(KELVO_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return FString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(SerializerTest, TextLayoutMatchesTheGoldenFile) {
  USerializer& s = *Serializer;
  s.WriteString("Name", "Studio");
  s.WriteInt("Width", 1920);
  s.WriteFloat("Exposure", 0.1f);
  s.WriteBool("bEnabled", true);
  s.WriteNull("Nothing");
  s.WriteName("Rig", FName("Rig_2"));
  s.WriteText("Title", FText::FromString("Hello"));
  // The literal is split before the c and the d because a hex escape takes every hex digit that
  // follows it: \xaf followed directly by c would be read as one longer escape.
  s.WriteString("Text",
                "Quote \" backslash \\ tab \t newline \n bell \x07 unit \x1f \xc3\xbcn\xc3\xaf"
                "c\xc3\xb8"
                "d\xc3\xa9 \xe2\x82\xac");
  s.WriteColor("Color", FLinearColor(0.5f, 0.25f, 1.0f, 1.0f));
  {
    FSerializerScope camera(s, "Camera");
    s.WriteVector("Position", FVector(1, 2.5, -3));
    {
      FSerializerScope lens(s, "Lens");
      s.WriteInt("Focal", 35);
    }
    // Lens is closed by now, so this becomes its sibling inside Camera. Locals are destroyed in
    // reverse order, so Empty closes before Camera.
    FSerializerScope empty(s, "Empty");
  }
  // The Camera scope has closed and the cursor is back at the root, so Tags lands there and not in
  // Camera.
  s.GetCurrentObject()->SetArrayField(
      "Tags", {std::make_shared<FJsonValueString>("a"), std::make_shared<FJsonValueString>("b")});
  {
    FSerializerArrayScope items(s, "Items");
    {
      FSerializerScope first(items);
      s.WriteString("Name", "first");
      s.WriteInt("Index", 0);
    }
    // Needs no block of its own: it is destroyed before items, so the element is finished when the
    // array closes.
    FSerializerScope second(items);
    s.WriteString("Name", "second");
  }
  { FSerializerArrayScope none(s, "None"); }

  const FString golden = ReadFixture("serializer_golden.json");
  // Stops here when the fixture could not be read, since a text difference would hide the real
  // cause.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(s.ToString(), golden);

  USerializer* loaded = NewObject<USerializer>();
  ASSERT_TRUE(loaded->LoadFromFile(FString(KELVO_TEST_DATA_DIR) + "/serializer_golden.json"));
  EXPECT_EQ(loaded->ToString(), golden) << "reading and writing again changes nothing";
  // Marking is enough here, as the collection in TearDown also takes this second serializer.
  loaded->MarkAsGarbage();
}

TEST_F(SerializerTest, ReadsConvertAcrossJsonTypes) {
  ASSERT_TRUE(Serializer->LoadFromString(R"({"Bool": true, "Frac": 2.9, "Neg": -2.9, "Zero": 0, "Digit": "7",)"
                                         R"( "Yes": "yes", "Text": "text", "Big": 1e300, "Null": null,)"
                                         R"( "Array": [1], "Object": {"a": 1}})"));
  constexpr std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
  // An unset optional means that the read has to fail. Integers are cut toward zero (2.9 gives 2,
  // -2.9 gives -2), and 1e300 stops at the largest int but becomes infinity as a float. The text
  // "7" converts to numbers but not to a bool, and "yes" the other way round. The last row finds
  // Frac through a key in another case.
  const struct {
    const char* Key;
    std::optional<bool> Bool;
    std::optional<std::int32_t> Int;
    std::optional<float> Float;
    std::optional<FString> String;  // ReadName gives the same text
  } cases[] = {
      {"Bool", true, 1, 1.0f, "true"},
      {"Frac", true, 2, 2.9f, "2.9"},
      {"Neg", true, -2, -2.9f, "-2.9"},
      {"Zero", false, 0, 0.0f, "0"},
      {"Digit", std::nullopt, 7, 7.0f, "7"},
      {"Yes", true, std::nullopt, std::nullopt, "yes"},
      {"Text", std::nullopt, std::nullopt, std::nullopt, "text"},
      {"Big", true, maxInt, std::numeric_limits<float>::infinity(), "1e+300"},
      {"Null", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"Array", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"Object", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"Missing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"frac", true, 2, 2.9f, "2.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    // Most rows expect true or no change, so Zero is the row that proves a bool is really written.
    bool b = true;
    EXPECT_EQ(Serializer->ReadBool(c.Key, b), c.Bool.has_value());
    EXPECT_EQ(b, c.Bool.value_or(true));
    std::int32_t i = -77;
    EXPECT_EQ(Serializer->ReadInt(c.Key, i), c.Int.has_value());
    EXPECT_EQ(i, c.Int.value_or(-77));
    float f = -77.0f;
    EXPECT_EQ(Serializer->ReadFloat(c.Key, f), c.Float.has_value());
    EXPECT_EQ(f, c.Float.value_or(-77.0f));
    FString str = "unchanged";
    EXPECT_EQ(Serializer->ReadString(c.Key, str), c.String.has_value());
    EXPECT_EQ(str, c.String.value_or("unchanged"));
    FName name("Unchanged");
    EXPECT_EQ(Serializer->ReadName(c.Key, name), c.String.has_value());
    EXPECT_EQ(name.ToString(), c.String.value_or("Unchanged"));

    // These overloads are judged by whether the optional ends up set, so each one starts unset.
    TOptional<bool> ob;
    TOptional<FString> os;
    TOptional<FName> on;
    Serializer->ReadBool(FString(c.Key), ob);
    Serializer->ReadString(FString(c.Key), os);
    Serializer->ReadName(FString(c.Key), on);
    EXPECT_EQ(ob, c.Bool) << "an optional stays unset when the read fails";
    EXPECT_EQ(os, c.String);
    EXPECT_EQ(on.has_value(), c.String.has_value());
  }
}

TEST_F(SerializerTest, ColoursVectorsAndLocalizedStrings) {
  ASSERT_TRUE(Serializer->LoadFromString(
      R"({"Rgb": [0.5, 0.25, 1], "Two": [1, 2], "Mixed": [0.1, "x", 0.3, 0.4, 9], "Rgba": [1, 2, 3, 4],)"
      R"( "Vec": [1, 2, 3], "Vec4": [1, 2, 3, 4], "NotArray": "1, 2, 3",)"
      R"( "Loc": {"en-US": "Hello", "de-DE": "Hallo"}, "Plain": "Hi", "NoEnglish": {"de-DE": "Hallo"}})"));
  // Alpha starts at 0.3 so that Rgb can show three elements setting it to 1. In Mixed the "x" is
  // no number, so green keeps its 0.7, and the fifth element is ignored. Two elements are too few,
  // and the colour stays whole.
  const FLinearColor start(0.7f, 0.7f, 0.7f, 0.3f);
  const struct {
    const char* Key;
    bool Found;
    FLinearColor Expected;
  } colours[] = {
      {"Rgb", true, {0.5f, 0.25f, 1.0f, 1.0f}},
      {"Two", false, start},
      {"Mixed", true, {0.1f, 0.7f, 0.3f, 0.4f}},
      {"Rgba", true, {1, 2, 3, 4}},
      {"NotArray", false, start},
      {"Missing", false, start},
  };
  for (const auto& c : colours) {
    SCOPED_TRACE(c.Key);
    FLinearColor colour = start;
    EXPECT_EQ(Serializer->ReadColor(c.Key, colour), c.Found);
    EXPECT_EQ(colour, c.Expected);
  }

  // Vectors are stricter than colours: they need exactly three elements, so a fourth one makes the
  // read fail instead of being dropped.
  const FVector origin(9, 9, 9);
  const struct {
    const char* Key;
    bool Found;
    FVector Expected;
  } vectors[] = {
      {"Vec", true, {1, 2, 3}},
      {"Vec4", false, origin},
      {"Two", false, origin},
      {"NotArray", false, origin},
  };
  for (const auto& c : vectors) {
    SCOPED_TRACE(c.Key);
    FVector v = origin;
    EXPECT_EQ(Serializer->ReadVector(c.Key, v), c.Found);
    EXPECT_EQ(v, c.Expected);
  }

  // An object gives its en-US entry and a plain string is taken as it is. Without en-US the read
  // fails even though de-DE is there.
  const struct {
    const char* Key;
    std::optional<FString> Expected;
  } localized[] = {{"Loc", "Hello"}, {"Plain", "Hi"}, {"NoEnglish", std::nullopt}, {"Vec", std::nullopt}};
  for (const auto& c : localized) {
    SCOPED_TRACE(c.Key);
    FString text = "unchanged";
    EXPECT_EQ(Serializer->ReadLocalizedString(c.Key, text), c.Expected.has_value());
    EXPECT_EQ(text, c.Expected.value_or("unchanged"));
  }
}

TEST_F(SerializerTest, WritesReplaceIgnoringCase) {
  Serializer->WriteString("Key", "first");
  Serializer->WriteInt("Other", 1);
  Serializer->WriteString("KEY", "second");
  // The second write replaces the value but keeps the first spelling of the key and its place
  // ahead of Other.
  EXPECT_EQ(Serializer->ToString(), "{\r\n\t\"Key\": \"second\",\r\n\t\"Other\": 1\r\n}");
}

TEST_F(SerializerTest, ScopesMoveTheCursorAndRestoreIt) {
  const TSharedPtr<FJsonObject> root = Serializer->GetRootObject();
  {
    FSerializerScope child(*Serializer, "Child");
    EXPECT_NE(Serializer->GetCurrentObject(), root);
    Serializer->WriteInt("Inside", 1);
    EXPECT_EQ(Serializer->ToString(), "{\r\n\t\"Child\":\r\n\t{\r\n\t\t\"Inside\": 1\r\n\t}\r\n}")
        << "the text is always the whole document";
    {
      FSerializerArrayScope list(*Serializer, "List");
      { FSerializerScope element(list); }
      EXPECT_EQ(Serializer->ReadArray("List"), nullptr) << "the array is stored when its scope closes";
    }
    ASSERT_NE(Serializer->ReadArray("List"), nullptr);
    EXPECT_EQ(Serializer->ReadArray("List")->size(), 1u);
  }
  EXPECT_EQ(Serializer->GetCurrentObject(), root);
  EXPECT_FALSE(root->HasField("List")) << "the array went into the object current at its close";

  // Lookup ignores case as well, so this finds the object written as "Child".
  const TSharedPtr<FJsonObject> child = Serializer->ReadObject("child");
  ASSERT_NE(child, nullptr);
  {
    // This form of the scope enters an object that already exists instead of adding one under a
    // key.
    FSerializerScope existing(*Serializer, child);
    Serializer->WriteBool("Again", true);
  }
  EXPECT_EQ(Serializer->GetCurrentObject(), root);
  EXPECT_TRUE(child->HasField("Again"));
  EXPECT_EQ(Serializer->ReadObject("Missing"), nullptr);
  // Child holds an object, and asking for it as an array gives null, just as a missing key does.
  EXPECT_EQ(Serializer->ReadArray("Child"), nullptr);
}

TEST_F(SerializerTest, EmptyArrayScopeWritesEmptyBrackets) {
  { FSerializerArrayScope list(*Serializer, "List"); }
  EXPECT_EQ(Serializer->ToString(), "{\r\n\t\"List\": []\r\n}");
}

TEST_F(SerializerTest, FailedLoadsLeaveTheDocument) {
  Serializer->WriteString("Keep", "me");
  const TSharedPtr<FJsonObject> root = Serializer->GetRootObject();
  const FString before = Serializer->ToString();
  // Valid JSON whose root is not an object is refused like broken text, and so are a trailing
  // comma and text after the closing brace. The last entry starts with a good object that would
  // change Keep, so it shows that nothing is applied before the whole text has been accepted.
  for (const char* text : {"[1, 2]", "\"text\"", "3", "null", "", "{", "{\"a\": 1,}", "{\"Keep\": \"x\"} trailing"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Serializer->LoadFromString(text));
    EXPECT_EQ(Serializer->GetRootObject(), root);
    EXPECT_EQ(Serializer->GetCurrentObject(), root);
    EXPECT_EQ(Serializer->ToString(), before);
  }
  EXPECT_FALSE(Serializer->LoadFromFile(FString(KELVO_TEST_DATA_DIR) + "/no_such_file.json"));
  EXPECT_EQ(Serializer->ToString(), before);

  {
    FSerializerScope child(*Serializer, "Child");
    ASSERT_TRUE(Serializer->LoadFromString("{\"New\": 1}"));
    EXPECT_EQ(Serializer->GetCurrentObject(), Serializer->GetRootObject()) << "a load puts the cursor at the root";
  }
}

TEST_F(SerializerTest, ReflectedOperationsAreCallableByName) {
  EXPECT_TRUE(Serializer->CallFunctionByName<void(FString, const std::int32_t&)>("WriteInt", FString("Count"), 3));
  EXPECT_TRUE(Serializer->CallFunctionByName<void(FString, FString)>("WriteString", FString("Name"), FString("x")));
  std::int32_t count = 0;
  EXPECT_EQ(Serializer->CallFunctionByName<bool(FString, std::int32_t&)>("ReadInt", FString("Count"), count),
            std::optional<bool>(true));
  EXPECT_EQ(count, 3);
  FString name;
  EXPECT_EQ(Serializer->CallFunctionByName<bool(FString, FString&)>("ReadString", FString("Name"), name),
            std::optional<bool>(true));
  EXPECT_EQ(name, "x");
  FLinearColor colour;
  // The optional wraps the function's own result: it holds false, so the call was made and the
  // read itself failed, because Name holds text and not an array.
  EXPECT_EQ(Serializer->CallFunctionByName<bool(FString, FLinearColor&)>("ReadColor", FString("Name"), colour),
            std::optional<bool>(false));
  EXPECT_EQ(USerializer::StaticClass()->GetPathName(), "/Script/KELVO.Serializer");
}

}  // namespace
