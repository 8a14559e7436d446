#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/object/WeakObjectPtr.h"

namespace {

class UTestThing : public UObject {
  KELVO_CLASS(UTestThing, UObject)
 public:
  int Value = 0;
  void Poke(int v) { Value += v; }
  int Twice(int v) { return 2 * v; }
  // MakeClass finds this through a requires check and runs it before the class is registered. It
  // must stay public: if it were inaccessible the check would be false and the functions would be
  // left out without a compile error.
  static void RegisterFunctions(UClass& cls) {
    cls.AddMemberFunction("Poke", &UTestThing::Poke);
    cls.AddMemberFunction("Twice", &UTestThing::Twice);
  }
};
KELVO_IMPLEMENT_CLASS(UTestThing, "TestThing", "/Script/EngineTests")

class UTestDerived : public UTestThing {
  // RegisterFunctions is inherited as a static member, so MakeClass runs it for this class too,
  // and Poke and Twice are added to its own UClass as well.
  KELVO_CLASS(UTestDerived, UTestThing)
};
KELVO_IMPLEMENT_CLASS(UTestDerived, "TestDerived", "/Script/EngineTests")

class UTestGrandChild : public UTestDerived {
  KELVO_CLASS(UTestGrandChild, UTestDerived)
};
KELVO_IMPLEMENT_CLASS(UTestGrandChild, "TestGrandChild", "/Script/EngineTests")

// Same display name as UTestDerived, another package.
class UTestDerivedElsewhere : public UTestThing {
  KELVO_CLASS(UTestDerivedElsewhere, UTestThing)
};
// The shared display name makes lookup by name ambiguous. Find gives the class registered first,
// so this definition must stay below UTestDerived, and only the path with its package reaches this
// one.
KELVO_IMPLEMENT_CLASS(UTestDerivedElsewhere, "TestDerived", "/Script/OtherTests")

// Records, in its destructor, whether its outer was still an object.
class UDestructionProbe : public UObject {
  KELVO_CLASS(UDestructionProbe, UObject)
 public:
  struct FRecord {
    FString Name;
    bool bOuterAlive = false;
  };
  std::vector<FRecord>* Log = nullptr;
  int* BeginDestroyCalls = nullptr;
  // Made inside this object while it is being destroyed.
  TWeakObjectPtr<UObject>* MadeWhileDying = nullptr;
  void BeginDestroy() override {
    if (BeginDestroyCalls) ++*BeginDestroyCalls;
    if (MadeWhileDying) *MadeWhileDying = NewObject<UTestThing>(this, FName("Latecomer"));
  }
  ~UDestructionProbe() override {
    if (Log) Log->push_back({GetName(), FUObjectArray::Get().IsAlive(GetOuter())});
  }
};
KELVO_IMPLEMENT_CLASS(UDestructionProbe, "DestructionProbe", "/Script/EngineTests")

// "<plain>_<digits>".
bool HasNumberedForm(const std::string& name, const std::string& plain) {
  if (name.size() <= plain.size() + 1 || name.compare(0, plain.size() + 1, plain + "_") != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(plain.size() + 1), name.end(),
                     [](char ch) { return ch >= '0' && ch <= '9'; });
}

UDestructionProbe* MakeProbe(UObject* outer, const char* name, std::vector<UDestructionProbe::FRecord>& log) {
  UDestructionProbe* p = NewObject<UDestructionProbe>(outer, FName(name));
  // The probe keeps a bare pointer, so the log must outlive the probe or Log must be cleared
  // first.
  p->Log = &log;
  return p;
}

TEST(ObjectLifetimeTest, NamesOuterAndPaths) {
  UTestThing* outer = NewObject<UTestThing>(nullptr, FName("Outer"));
  UTestThing* inner = NewObject<UTestThing>(outer, FName("Inner"));
  EXPECT_EQ(inner->GetOuter(), outer);
  EXPECT_EQ(outer->GetOuter(), GetTransientPackage());
  // A dot separates the package from its top-level object, and a colon separates that object from
  // the one inside it.
  EXPECT_EQ(inner->GetPathName(), "/Engine/Transient.Outer:Inner");
  EXPECT_TRUE(inner->IsIn(outer));
  EXPECT_TRUE(inner->IsIn(GetTransientPackage()));
  // The search starts at the outer, so inner does not find itself although it has the requested
  // class.
  EXPECT_EQ(inner->GetTypedOuter<UTestThing>(), outer);
  EXPECT_EQ(FUObjectArray::Get().FindObject(outer, FName("INNER")), inner) << "names ignore case";
  EXPECT_TRUE(NewObject<UTestThing>()->GetName().starts_with("TestThing_"));
  outer->MarkAsGarbage();
  CollectGarbage();
}

// Builds the chain outer, middle, leaf and marks only the outermost. The two inner objects carry
// no garbage mark of their own, so they are collected purely because of where they sit.
TEST(ObjectLifetimeTest, GarbageFreesEveryInnerObjectAndWeakPointersGoNull) {
  std::vector<UDestructionProbe::FRecord> log;
  UDestructionProbe* outer = MakeProbe(nullptr, "Outer", log);
  UDestructionProbe* middle = MakeProbe(outer, "Middle", log);
  UDestructionProbe* leaf = MakeProbe(middle, "Leaf", log);
  UDestructionProbe* bystander = MakeProbe(nullptr, "Bystander", log);
  int beginDestroys = 0;
  for (UDestructionProbe* p : {outer, middle, leaf}) p->BeginDestroyCalls = &beginDestroys;
  const TWeakObjectPtr<UDestructionProbe> weakOuter(outer), weakLeaf(leaf);

  outer->MarkAsGarbage();
  EXPECT_FALSE(weakOuter.IsValid()) << "a garbage object is unreachable at once";
  EXPECT_FALSE(IsValid(outer));
  EXPECT_TRUE(weakLeaf.IsValid()) << "its inner objects live until the collection";
  EXPECT_TRUE(log.empty());

  // The count is exact, so no garbage from an earlier test may be pending here. The bystander sits
  // directly in the transient package and is not included.
  EXPECT_EQ(CollectGarbage(), 3u);
  EXPECT_EQ(beginDestroys, 3);
  EXPECT_EQ(weakLeaf.Get(), nullptr);
  EXPECT_TRUE(weakLeaf.IsStale());
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].Name, "Leaf");
  EXPECT_EQ(log[1].Name, "Middle");
  EXPECT_EQ(log[2].Name, "Outer");
  EXPECT_TRUE(log[0].bOuterAlive && log[1].bOuterAlive) << "inner objects are freed before their outer";
  EXPECT_TRUE(IsValid(bystander));

  bystander->Log = nullptr;
  bystander->MarkAsGarbage();
  CollectGarbage();
}

TEST(ObjectLifetimeTest, InnerInAReusedLowerSlotIsStillFreedBeforeItsOuter) {
  std::vector<UDestructionProbe::FRecord> log;
  UDestructionProbe* early = MakeProbe(nullptr, "Early", log);
  UDestructionProbe* outer = MakeProbe(nullptr, "Outer", log);
  // Slots freed by earlier tests may be handed out in any order, so early can get the higher
  // index. Swapping the pointers makes early the lower one, but the objects keep their names, so
  // the later checks rely only on the name Inner.
  if (early->GetUniqueID() > outer->GetUniqueID()) std::swap(early, outer);
  early->Log = nullptr;
  const std::uint32_t freedSlot = early->GetUniqueID();
  early->MarkAsGarbage();
  CollectGarbage();
  // Say early had slot 5 and outer has slot 6: inner now takes slot 5. Freeing by descending slot
  // would destroy outer first, so the log shows whether the order follows creation instead.
  UDestructionProbe* inner = MakeProbe(outer, "Inner", log);
  ASSERT_EQ(inner->GetUniqueID(), freedSlot) << "the inner object must sit below its outer for this test";
  ASSERT_LT(inner->GetUniqueID(), outer->GetUniqueID());

  outer->MarkAsGarbage();
  CollectGarbage();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Name, "Inner");
  EXPECT_TRUE(log[0].bOuterAlive);
}

TEST(ObjectLifetimeTest, ReusedSlotNeverResolvesAnOldWeakPointer) {
  UTestThing* first = NewObject<UTestThing>();
  const std::uint32_t slot = first->GetUniqueID();
  const TWeakObjectPtr<UTestThing> weakFirst(first);
  first->MarkAsGarbage();
  CollectGarbage();

  UTestThing* second = NewObject<UTestThing>();
  // Without this reuse the test would prove nothing: the old weak pointer has the same index as
  // the new object and is told apart by its serial alone.
  ASSERT_EQ(second->GetUniqueID(), slot) << "the freed slot is reused";
  EXPECT_EQ(weakFirst.Get(), nullptr);
  EXPECT_FALSE(weakFirst.HasSameObject(second));
  const TWeakObjectPtr<UTestThing> weakSecond(second);
  EXPECT_EQ(weakSecond.Get(), second);
  EXPECT_FALSE(weakFirst == weakSecond);
  second->MarkAsGarbage();
  CollectGarbage();
}

TEST(ObjectLifetimeTest, IsValidOnAFreedPointerReadsNothing) {
  UTestThing* thing = NewObject<UTestThing>();
  // No object may be made between the collection and the checks below, since a new one could land
  // at this address and count as alive.
  const UObject* dangling = thing;
  thing->MarkAsGarbage();
  CollectGarbage();
  // Under AddressSanitizer a read through the pointer would fail this test.
  EXPECT_FALSE(IsValid(dangling));
  EXPECT_FALSE(FUObjectArray::Get().IsAlive(dangling));
  // An address that is not in the array gives serial 0, the same value an empty weak pointer
  // holds. Serials start from 1.
  EXPECT_EQ(FUObjectArray::Get().SerialOf(dangling), 0u);
  EXPECT_FALSE(IsValid(nullptr));
}

TEST(ObjectLifetimeTest, RootedObjectsIgnoreGarbageMarks) {
  UTestThing* rooted = NewObject<UTestThing>();
  rooted->AddToRoot();
  // The root flag makes this call leave the object unmarked, and the request is not remembered.
  // After RemoveFromRoot the object has to be marked again before it can be collected.
  rooted->MarkAsGarbage();
  CollectGarbage();
  EXPECT_TRUE(IsValid(rooted));
  EXPECT_TRUE(rooted->IsRooted());
  rooted->RemoveFromRoot();
  rooted->MarkAsGarbage();
  EXPECT_FALSE(IsValid(rooted));
  CollectGarbage();
  EXPECT_TRUE(GetTransientPackage()->IsRooted());
}

TEST(ObjectLifetimeTest, StrongPointerOwnsItsObject) {
  UTestThing* a = NewObject<UTestThing>();
  UTestThing* b = NewObject<UTestThing>();
  const TWeakObjectPtr<UTestThing> weakA(a), weakB(b);
  {
    TStrongObjectPtr<UTestThing> strong(a);
    strong.Reset(a);
    EXPECT_TRUE(weakA.IsValid()) << "resetting to the same object keeps it";
    // The move empties the source. Otherwise both pointers would hold a, and the one destroyed
    // first would mark it as garbage under the other.
    TStrongObjectPtr<UTestThing> moved(std::move(strong));
    EXPECT_FALSE(strong);
    EXPECT_EQ(moved.Get(), a);
    // Marks a as garbage and then tracks b, which is marked in turn when moved leaves the scope.
    // Neither is freed until the collection at the end.
    moved.Reset(b);
    EXPECT_FALSE(weakA.IsValid()) << "the object it let go of is garbage";
    EXPECT_TRUE(weakB.IsValid());
  }
  EXPECT_FALSE(weakB.IsValid()) << "destruction lets go of the object";
  CollectGarbage();
}

TEST(ObjectLifetimeTest, WeakPointerConversionsAndNull) {
  UTestDerived* derived = NewObject<UTestDerived>();
  const TWeakObjectPtr<UTestDerived> weakDerived(derived);
  // Conversion copies the index and serial without resolving them, and compiles only towards a
  // base class.
  const TWeakObjectPtr<UTestThing> weakBase = weakDerived;
  const TWeakObjectPtr<UObject> weakObject = weakBase;
  EXPECT_EQ(weakBase.Get(), derived);
  EXPECT_EQ(weakObject.Get(), derived);

  TWeakObjectPtr<UTestThing> empty = nullptr;
  EXPECT_TRUE(empty.IsExplicitlyNull());
  EXPECT_FALSE(empty.IsStale());
  empty = derived;
  derived->MarkAsGarbage();
  EXPECT_TRUE(empty.IsStale());
  // The constructor stores nothing for an object that is already garbage, so this pointer counts
  // as never set. The pointer assigned before the mark kept its index and is stale instead.
  const TWeakObjectPtr<UTestThing> toGarbage(derived);
  EXPECT_TRUE(toGarbage.IsExplicitlyNull()) << "a weak pointer to garbage is null from the start";
  CollectGarbage();
}

// A tree of objects: node i has the outer Outers[i] (-1: the transient package).
struct FGarbageCase {
  const char* Name;
  std::vector<int> Outers;
  std::vector<int> Marked;
  std::vector<int> Freed;  // every other node survives
};

std::vector<FGarbageCase> GarbageCases() {
  std::vector<FGarbageCase> cases = {
      {"nothing marked frees nothing", {-1, 0, 1}, {}, {}},
      {"a marked leaf goes alone", {-1, 0, 1}, {2}, {2}},
      {"a marked middle takes what is below it", {-1, 0, 1, 2, 0}, {1}, {1, 2, 3}},
      {"an outer and its inner both marked are freed once", {-1, 0, 1}, {2, 0}, {0, 1, 2}},
      {"siblings of a marked node survive", {-1, 0, 0, 0, 2}, {2}, {2, 4}},
      {"two marked trees", {-1, 0, -1, 2, -1}, {0, 2}, {0, 1, 2, 3}},
  };
  // Long shapes: a chain and a fan, each freed from its root.
  FGarbageCase chain{"a deep chain", {-1}, {0}, {0}};
  FGarbageCase fan{"a wide fan beside a survivor", {-1, -1}, {0}, {0}};
  for (int i = 1; i < 2000; ++i) {
    chain.Outers.push_back(i - 1);
    chain.Freed.push_back(i);
    fan.Outers.push_back(0);
    fan.Freed.push_back(i + 1);
  }
  cases.push_back(chain);
  cases.push_back(fan);
  return cases;
}

TEST(GarbageCollectionTest, FreesWhatIsInsideGarbageAndKeepsTheRest) {
  for (const FGarbageCase& c : GarbageCases()) {
    SCOPED_TRACE(c.Name);
    std::vector<UDestructionProbe::FRecord> log;
    std::vector<UDestructionProbe*> nodes;
    std::vector<TWeakObjectPtr<UDestructionProbe>> weak;
    for (const int outer : c.Outers) {
      UObject* parent = outer < 0 ? nullptr : nodes[static_cast<std::size_t>(outer)];
      nodes.push_back(MakeProbe(parent, "Node", log));
      weak.emplace_back(nodes.back());
    }
    const std::string nodeName = nodes[0]->GetName();
    for (const int m : c.Marked) nodes[static_cast<std::size_t>(m)]->MarkAsGarbage();

    EXPECT_EQ(CollectGarbage(), c.Freed.size());
    EXPECT_EQ(log.size(), c.Freed.size());
    for (const UDestructionProbe::FRecord& r : log) EXPECT_TRUE(r.bOuterAlive) << "inner objects go first";
    std::vector<bool> freed(nodes.size(), false);
    for (const int f : c.Freed) freed[static_cast<std::size_t>(f)] = true;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(weak[i].IsValid(), !freed[i]) << "node " << i;
      EXPECT_EQ(FUObjectArray::Get().IsAlive(nodes[i]), !freed[i]) << "node " << i;
    }
    EXPECT_EQ(CollectGarbage(), 0u) << "a second collection finds nothing new";

    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (freed[i]) continue;
      nodes[i]->Log = nullptr;
      nodes[i]->MarkAsGarbage();
    }
    CollectGarbage();
    EXPECT_EQ(FUObjectArray::Get().FindObject(GetTransientPackage(), FName(nodeName)), nullptr);
  }
}

TEST(GarbageCollectionTest, ObjectMadeInsideGarbageIsFreedWithIt) {
  std::vector<UDestructionProbe::FRecord> log;
  UDestructionProbe* outer = MakeProbe(nullptr, "Outer", log);
  outer->MarkAsGarbage();
  UDestructionProbe* late = MakeProbe(outer, "MadeAfterTheMark", log);
  const TWeakObjectPtr<UDestructionProbe> weakLate(late);
  EXPECT_TRUE(weakLate.IsValid()) << "not garbage until the collection";
  EXPECT_EQ(CollectGarbage(), 2u);
  EXPECT_FALSE(weakLate.IsValid());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Name, "MadeAfterTheMark");
}

TEST(GarbageCollectionTest, ObjectMadeInsideADyingOuterGoesAtTheNextCollection) {
  std::vector<UDestructionProbe::FRecord> log;
  UDestructionProbe* outer = MakeProbe(nullptr, "Dying", log);
  TWeakObjectPtr<UObject> latecomer;
  outer->MadeWhileDying = &latecomer;
  outer->MarkAsGarbage();
  EXPECT_EQ(CollectGarbage(), 1u);
  UObject* orphan = latecomer.Get();
  EXPECT_EQ(orphan, nullptr) << "its outer is gone, so it is garbage at once";
  EXPECT_TRUE(latecomer.IsStale());
  EXPECT_EQ(CollectGarbage(), 1u);
  EXPECT_EQ(CollectGarbage(), 0u);
}

TEST(ObjectNamingTest, UniqueNamesKeepTheirFormAndSkipTakenNames) {
  UTestThing* outer = NewObject<UTestThing>(nullptr, FName("NamingOuter"));
  UTestThing* other = NewObject<UTestThing>(nullptr, FName("OtherOuter"));
  FUObjectArray& objects = FUObjectArray::Get();
  struct FCase {
    const char* Base;  // null: the class name
    const char* Plain;
  };
  for (const FCase& c : {FCase{nullptr, "TestThing"}, FCase{"Shot", "Shot"}, FCase{"Take_7", "Take"}}) {
    SCOPED_TRACE(c.Plain);
    const FName base = c.Base ? FName(c.Base) : NAME_None;
    const FName first = objects.MakeUniqueName(UTestThing::StaticClass(), base, outer);
    ASSERT_TRUE(HasNumberedForm(first.ToString(), c.Plain)) << first.ToString();
    // The next two numbers are taken by hand: the name after them comes next.
    const std::int32_t n = std::stoi(first.ToString().substr(std::string(c.Plain).size() + 1));
    const std::string plain(c.Plain);
    NewObject<UTestThing>(outer, FName(plain + "_" + std::to_string(n + 1)));
    NewObject<UTestThing>(outer, FName(plain + "_" + std::to_string(n + 2)));
    EXPECT_EQ(objects.MakeUniqueName(UTestThing::StaticClass(), base, outer).ToString(),
              plain + "_" + std::to_string(n + 3));

    std::vector<UTestThing*> made;
    for (int i = 0; i < 300; ++i)
      made.push_back(
          NewObject<UTestThing>(i % 2 ? outer : other, objects.MakeUniqueName(UTestThing::StaticClass(), base, outer)));
    for (std::size_t i = 0; i < made.size(); ++i) {
      EXPECT_TRUE(HasNumberedForm(made[i]->GetName(), c.Plain)) << made[i]->GetName();
      EXPECT_EQ(objects.FindObject(made[i]->GetOuter(), made[i]->GetFName()), made[i]);
      for (std::size_t j = i + 1; j < made.size(); ++j) ASSERT_NE(made[i]->GetName(), made[j]->GetName());
    }
  }
  outer->MarkAsGarbage();
  other->MarkAsGarbage();
  CollectGarbage();
}

TEST(ObjectNamingTest, FindObjectByOuterAndNameFollowsLifetime) {
  UTestThing* a = NewObject<UTestThing>(nullptr, FName("FindA"));
  UTestThing* b = NewObject<UTestThing>(nullptr, FName("FindB"));
  UTestThing* inA = NewObject<UTestThing>(a, FName("Child"));
  UTestThing* inB = NewObject<UTestThing>(b, FName("Child"));
  FUObjectArray& objects = FUObjectArray::Get();
  EXPECT_EQ(objects.FindObject(a, FName("child")), inA);
  EXPECT_EQ(objects.FindObject(b, FName("CHILD")), inB);
  EXPECT_EQ(objects.FindObject(nullptr, FName("/Engine/Transient")), GetTransientPackage());
  EXPECT_EQ(objects.FindObject(GetTransientPackage(), FName("Child")), nullptr) << "only directly inside the outer";

  inA->MarkAsGarbage();
  EXPECT_EQ(objects.FindObject(a, FName("Child")), nullptr) << "garbage is not found";
  CollectGarbage();
  UTestThing* again = NewObject<UTestThing>(a, FName("Child"));
  EXPECT_EQ(objects.FindObject(a, FName("Child")), again) << "the name is free again";
  EXPECT_EQ(objects.FindObject(b, FName("Child")), inB);
  a->MarkAsGarbage();
  b->MarkAsGarbage();
  CollectGarbage();
  EXPECT_EQ(objects.FindObject(GetTransientPackage(), FName("FindA")), nullptr);
}

TEST(ClassRegistryTest, DerivedClassesInRegistrationOrderAndLookups) {
  std::vector<UClass*> derived = FClassRegistry::Get().GetDerivedClasses(UTestThing::StaticClass());
  // Only the native ones: a content class of another test may be registered too.
  std::erase_if(derived, [](const UClass* c) { return !c->GetPackageName().starts_with("/Script/"); });
  const std::vector<UClass*> expected = {UTestDerived::StaticClass(), UTestGrandChild::StaticClass(),
                                         UTestDerivedElsewhere::StaticClass()};
  EXPECT_EQ(derived, expected) << "grandchildren are included, the base is not, a shared name loses nothing";

  EXPECT_EQ(FClassRegistry::Get().Find("testthing"), UTestThing::StaticClass());
  EXPECT_EQ(FClassRegistry::Get().Find("TestDerived"), UTestDerived::StaticClass()) << "the first of a name";
  EXPECT_EQ(FClassRegistry::Get().FindByPath("/Script/OtherTests.TestDerived"), UTestDerivedElsewhere::StaticClass());
  EXPECT_EQ(FClassRegistry::Get().Find("NoSuchClass"), nullptr);
  EXPECT_EQ(UTestGrandChild::StaticClass()->GetPathName(), "/Script/EngineTests.TestGrandChild");

  // Both sizes are taken without the package filter, so a content class registered by another test
  // affects them equally.
  const std::size_t before = FClassRegistry::Get().GetDerivedClasses(UTestThing::StaticClass()).size();
  FClassRegistry::Get().Register(UTestDerived::StaticClass());
  EXPECT_EQ(FClassRegistry::Get().GetDerivedClasses(UTestThing::StaticClass()).size(), before)
      << "registering again adds nothing";
  EXPECT_TRUE(UTestGrandChild::StaticClass()->IsChildOf(UTestThing::StaticClass()));
  EXPECT_FALSE(UTestThing::StaticClass()->IsChildOf(UTestDerived::StaticClass()));
}

TEST(ClassRegistryTest, NewObjectRefusesAClassOutsideTheRequestedType) {
  // The class check comes before construction, so no object is made and there is nothing to
  // collect.
  EXPECT_EQ(NewObject<UTestDerived>(nullptr, UTestThing::StaticClass()), nullptr);
  // The template argument only sets the returned type. The class passed in supplies the factory
  // and is what GetClass and Cast go by.
  UTestThing* made = NewObject<UTestThing>(nullptr, UTestGrandChild::StaticClass());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClass(), UTestGrandChild::StaticClass());
  EXPECT_NE(Cast<UTestDerived>(made), nullptr);
  EXPECT_EQ(Cast<UTestDerivedElsewhere>(made), nullptr);
  made->MarkAsGarbage();
  CollectGarbage();
}

// A class as the content would make it: a native parent, functions of its own.
struct FContentClassFixture : ::testing::Test {
  static UClass* ContentClass() {
    // The static local builds and registers the class once, however many tests ask for it. It is
    // never deleted, so objects made from it can keep pointing at it.
    static UClass* cls = [] {
      auto* c = new UClass(
          FName("BP_TestThing_C"), UTestThing::StaticClass(), [] { return std::unique_ptr<UObject>(new UTestThing()); },
          "/Game/Tests");
      // The cast holds because this class's factory makes a UTestThing.
      c->AddFunction<void(UObject*, int)>("OnPinged",
                                          [](UObject* self, int v) { static_cast<UTestThing*>(self)->Value = v; });
      // Uses a factor of 100 where the native version uses 2, so the result shows which one ran: 4
      // gives 400 here and 8 natively.
      c->AddFunction<int(UObject*, int)>("Twice", [](UObject*, int v) { return 100 * v; });
      FClassRegistry::Get().Register(c);
      return c;
    }();
    return cls;
  }
};

TEST_F(FContentClassFixture, FunctionsAndContentEventsByName) {
  UTestThing* native = NewObject<UTestThing>();
  UTestThing* content = NewObject<UTestThing>(nullptr, ContentClass());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->GetClass(), ContentClass());
  EXPECT_TRUE(content->IsA<UTestThing>());

  struct FCase {
    UTestThing* Target;
    bool bImplemented;
    int ValueAfter;
  };
  for (const FCase& c : {FCase{native, false, 0}, FCase{content, true, 7}}) {
    EXPECT_EQ(c.Target->CallFunctionByName<void(int)>("OnPinged", 7), c.bImplemented);
    EXPECT_EQ(c.Target->ImplementsFunction("onpinged"), c.bImplemented);
    EXPECT_EQ(c.Target->Value, c.ValueAfter) << "an event nobody implements does nothing";
  }

  // Poke is not registered on the content class itself, so the lookup has to reach its native
  // parent. OnPinged left Value at 7, and adding 3 gives 10.
  EXPECT_TRUE(content->CallFunctionByName<void(int)>("Poke", 3)) << "native functions are inherited";
  EXPECT_EQ(content->Value, 10);
  EXPECT_EQ(native->CallFunctionByName<int(int)>("Twice", 4), std::optional<int>(8));
  EXPECT_EQ(content->CallFunctionByName<int(int)>("Twice", 4), std::optional<int>(400)) << "the content overrides";
  EXPECT_EQ(native->CallFunctionByName<int(int)>("Missing", 4), std::nullopt);
  // The signature is part of the lookup and arguments are not converted to fit: Poke is stored as
  // taking an int, so asking for a float version finds nothing.
  EXPECT_FALSE(native->CallFunctionByName<void(float)>("Poke", 3.0f)) << "another signature is not found";
  EXPECT_EQ(FClassRegistry::Get().Find("BP_TestThing_C"), ContentClass());

  native->MarkAsGarbage();
  content->MarkAsGarbage();
  CollectGarbage();
}

}  // namespace
