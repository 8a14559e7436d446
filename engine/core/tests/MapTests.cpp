#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/core/Map.h"

namespace {

FString KeyFor(int I) { return "Param" + std::to_string(I); }

// Small maps are searched pair by pair, larger ones through a hash index;
// every size on both sides of the switch must behave alike.
TEST(MapTest, LookupsOrderAndSpellingHoldAtEverySizeAcrossTheIndexSwitch) {
  for (int Size : {0, 1, int(TMap<FString, int>::LinearLimit), int(TMap<FString, int>::LinearLimit) + 1, 40}) {
    SCOPED_TRACE("size " + std::to_string(Size));
    TMap<FString, int> Map;
    for (int I = 0; I < Size; ++I) Map.Add(KeyFor(I), I);
    ASSERT_EQ(Map.Num(), std::size_t(Size));
    for (int I = 0; I < Size; ++I) {
      // Another spelling finds the pair and keeps the first one.
      FString Upper = KeyFor(I);
      for (char& C : Upper) C = char(std::toupper(static_cast<unsigned char>(C)));
      ASSERT_NE(Map.Find(Upper), nullptr);
      EXPECT_EQ(*Map.Find(Upper), I);
      EXPECT_EQ(*Map.FindKey(Upper), KeyFor(I));
    }
    EXPECT_FALSE(Map.Contains("Missing"));
    // Replacing keeps the place; adding another spelling adds nothing.
    if (Size > 0) {
      Map.Add("PARAM0", 100);
      EXPECT_EQ(Map.Num(), std::size_t(Size));
      EXPECT_EQ(Map.begin()->first, "Param0");
      EXPECT_EQ(Map.begin()->second, 100);
    }
    int Expected = 0;
    for (const auto& [Key, Value] : Map) EXPECT_EQ(Key, KeyFor(Expected++));
  }
}

TEST(MapTest, RemovalsAndCopiesKeepEveryOtherPairFindable) {
  TMap<FName, float> Map;
  for (int I = 0; I < 20; ++I) Map.Add(FName(KeyFor(I)), float(I));
  TMap<FName, float> Copy = Map;
  // Down through the switch from the indexed side, removing from the front.
  for (int I = 0; I < 18; ++I) {
    EXPECT_EQ(Map.Remove(FName(KeyFor(I))), 1u);
    EXPECT_EQ(Map.Remove(FName(KeyFor(I))), 0u);
    for (int J = I + 1; J < 20; ++J) ASSERT_EQ(Map.FindRef(FName(KeyFor(J))), float(J)) << I << " " << J;
  }
  EXPECT_EQ(Map.Num(), 2u);
  // And back up past it.
  for (int I = 0; I < 10; ++I) Map.Add(FName(KeyFor(I)), float(-I));
  EXPECT_EQ(Map.Num(), 12u);
  EXPECT_EQ(Map.FindRef(FName("param19")), 19.0f);
  EXPECT_EQ(Map.FindRef(FName("PARAM9")), -9.0f);
  // The copy did not follow.
  EXPECT_EQ(Copy.Num(), 20u);
  for (int I = 0; I < 20; ++I) EXPECT_EQ(Copy.FindRef(FName(KeyFor(I))), float(I));
  Copy.Empty();
  EXPECT_FALSE(Copy.Contains(FName("Param3")));
  Copy.Add(FName("Param3"), 3.0f);
  EXPECT_EQ(Copy.Num(), 1u);

  TSet<FString> Set;
  for (int I = 0; I < 12; ++I) EXPECT_TRUE(Set.Add(KeyFor(I)));
  for (int I = 0; I < 12; ++I) EXPECT_FALSE(Set.Add(KeyFor(I)));
  EXPECT_EQ(Set.Remove("param4"), 1u);
  EXPECT_FALSE(Set.Contains("Param4"));
  EXPECT_TRUE(Set.Contains("PARAM11"));
}

}  // namespace
