#include <gtest/gtest.h>

#include "engine/object/WeakObjectPtr.h"

namespace {

class UTestThing : public UObject {
  KELVO_CLASS(UTestThing, UObject)
 public:
  int Value = 0;
  void Poke(int v) { Value += v; }
  static void RegisterFunctions(UClass& cls) { cls.AddMemberFunction("Poke", &UTestThing::Poke); }
};
KELVO_IMPLEMENT_CLASS(UTestThing, "TestThing", "/Script/EngineTests")

TEST(ObjectTest, NamesOuterAndWeakReferences) {
  UTestThing* outer = NewObject<UTestThing>();
  UTestThing* inner = NewObject<UTestThing>(outer, FName("Inner"));
  EXPECT_EQ(inner->GetOuter(), outer);
  EXPECT_EQ(inner->GetName(), "Inner");
  EXPECT_TRUE(outer->GetName().starts_with("TestThing_"));
  TWeakObjectPtr<UTestThing> weakInner(inner);
  outer->MarkAsGarbage();
  EXPECT_TRUE(weakInner.IsValid()) << "an inner object lives until the collection frees it with its outer";
  EXPECT_GE(CollectGarbage(), 2u);
  EXPECT_EQ(weakInner.Get(), nullptr);
}

TEST(ObjectTest, FunctionsCallableByName) {
  UTestThing* t = NewObject<UTestThing>();
  EXPECT_TRUE(t->CallFunctionByName<void(int)>("Poke", 3));
  EXPECT_EQ(t->Value, 3);
  EXPECT_FALSE(t->CallFunctionByName<void(int)>("NotThere", 3));
  EXPECT_FALSE(t->CallFunctionByName<void(float)>("Poke", 3.0f)) << "another signature is not found";
  t->MarkAsGarbage();
  CollectGarbage();
}

}  // namespace
