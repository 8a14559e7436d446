/*
 * Runs the delegate types against listeners that write each call into a shared log, so that order,
 * skipped handlers and repeats can be read from its lines. Handlers bound by name go through the
 * class's function table, and native ones through member pointers or lambdas. Several handlers
 * change the bindings or kill another listener in the middle of a broadcast. The fixture owns the
 * log and the event and must outlive the listeners, which hold plain pointers to both.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/delegates/Delegates.h"

namespace {

// A listener as the content binds it: handlers registered by name.
class UListener : public UObject {
  KELVO_CLASS(UListener, UObject)
 public:
  // Not owned and not checked for null: the handlers write through it, so it must be set before
  // the first broadcast.
  std::vector<FString>* Log = nullptr;
  TDynamicMulticastDelegate<int>* Source = nullptr;
  // Needed only by the two handlers that act on another listener, and set by the test that binds
  // them.
  UListener* Other = nullptr;

  // Writes the listener's name and the value, such as "A:5".
  void OnValue(int v) { Log->push_back(GetName() + ":" + std::to_string(v)); }
  // Unbinds itself during the broadcast.
  void OnValueOnce(int v) {
    OnValue(v);
    Source->RemoveDynamic(this, "OnValueOnce");
  }
  // Unbinds another listener during the broadcast.
  void OnValueRemoveOther(int v) {
    OnValue(v);
    // B's binding is still in the broadcast's copy, but it is looked up in the live list before
    // the call and no longer found there.
    Source->RemoveDynamic(Other, "OnValue");
  }
  // Destroys another listener during the broadcast.
  void OnValueKillOther(int v) {
    OnValue(v);
    // Marking is enough to make weak pointers to the object invalid; no collection has to run
    // first.
    Other->MarkAsGarbage();
  }
  // This method and the two after it are not registered by name, so the tests reach them through
  // member pointers.
  int Doubled(int v) const { return 2 * v; }
  void Note(int v) { OnValue(v); }
  void NoteConst(int v) const { Log->push_back("const:" + std::to_string(v)); }

  // Names missing here can still be bound, but calling them does nothing.
  static void RegisterFunctions(UClass& cls) {
    cls.AddMemberFunction("OnValue", &UListener::OnValue);
    cls.AddMemberFunction("OnValueOnce", &UListener::OnValueOnce);
    cls.AddMemberFunction("OnValueRemoveOther", &UListener::OnValueRemoveOther);
    cls.AddMemberFunction("OnValueKillOther", &UListener::OnValueKillOther);
  }
};
KELVO_IMPLEMENT_CLASS(UListener, "Listener", "/Script/EngineTests")

struct DelegateTest : ::testing::Test {
  std::vector<FString> Log;
  TDynamicMulticastDelegate<int> Event;

  // Create listeners through this helper, since the handlers use Log and Source without checking
  // them.
  UListener* MakeListener(const char* name) {
    UListener* l = NewObject<UListener>(nullptr, FName(name));
    l->Log = &Log;
    l->Source = &Event;
    return l;
  }
  void TearDown() override {
    // Runs while Log and Event still exist. Collecting every listener here keeps one with stale
    // pointers from reaching the next test.
    FUObjectArray::Get().ForEachObject([](UObject* o) {
      if (o->IsA<UListener>()) o->MarkAsGarbage();
    });
    CollectGarbage();
  }
};

TEST_F(DelegateTest, DynamicBindingsByFunctionNameInOrder) {
  UListener* a = MakeListener("A");
  UListener* b = MakeListener("B");
  Event.AddDynamic(a, "OnValue");
  // Function names match without regard to case, so this binds OnValue and is found under that
  // spelling below.
  Event.AddDynamic(b, "onvalue");
  Event.AddDynamic(b, "NotImplemented");
  Event.AddLambda([&](int v) { Log.push_back("native:" + std::to_string(v)); });
  EXPECT_TRUE(Event.IsBound());
  EXPECT_TRUE(Event.IsAlreadyBound(b, "OnValue"));
  EXPECT_TRUE(Event.IsAlreadyBound(b, "NotImplemented")) << "a name nobody implements is still a binding";

  // B's missing function is looked up and passed over without stopping the bindings after it.
  Event.Broadcast(5);
  EXPECT_EQ(Log, (std::vector<FString>{"A:5", "B:5", "native:5"}))
      << "dynamic bindings in the order they were added, a missing function does nothing, native last";
}

TEST_F(DelegateTest, HandlerUnbindingItselfOrAnotherDuringBroadcast) {
  struct FCase {
    const char* FirstHandler;
    std::vector<FString> FirstBroadcast;
    std::vector<FString> SecondBroadcast;
  };
  const FCase cases[] = {
      // Unbinding itself: runs this time, not the next; the others still run.
      {"OnValueOnce", {"A:1", "B:1"}, {"B:2"}},
      // Unbinding a later handler: that one is skipped already in this broadcast.
      {"OnValueRemoveOther", {"A:1"}, {"A:2"}},
      // Destroying a later handler's object: skipped at once, before any collection.
      {"OnValueKillOther", {"A:1"}, {"A:2"}},
  };
  // Each case starts with an empty log and event and two new listeners.
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.FirstHandler);
    Log.clear();
    Event.Clear();
    UListener* a = MakeListener("A");
    UListener* b = MakeListener("B");
    a->Other = b;
    // A is bound first, so its handler has already acted when B's turn comes.
    Event.AddDynamic(a, c.FirstHandler);
    Event.AddDynamic(b, "OnValue");
    Event.Broadcast(1);
    EXPECT_EQ(Log, c.FirstBroadcast);
    Log.clear();
    // The second broadcast tells a lasting change from a skipped turn: only A's binding is gone in
    // the first case, and only B stays silent in the other two.
    Event.Broadcast(2);
    EXPECT_EQ(Log, c.SecondBroadcast);
    a->MarkAsGarbage();
    b->MarkAsGarbage();
    CollectGarbage();
  }
}

TEST_F(DelegateTest, DeadObjectsAreSkippedAndDropped) {
  UListener* alive = MakeListener("Alive");
  UListener* dead = MakeListener("Dead");
  Event.AddDynamic(dead, "OnValue");
  // One dynamic and one native binding, so both kinds of list have to notice the death.
  Event.AddUObject(dead, &UListener::Note);
  Event.AddDynamic(alive, "OnValue");
  dead->MarkAsGarbage();
  Event.Broadcast(3);
  EXPECT_EQ(Log, (std::vector<FString>{"Alive:3"}));
  CollectGarbage();

  // The dead object's slot goes to a new listener: the old binding must not reach it.
  UListener* heir = MakeListener("Heir");
  Event.Broadcast(4);
  EXPECT_EQ(Log, (std::vector<FString>{"Alive:3", "Alive:4"}));
  // The weak pointer tells the new object from the old one, even where they share a slot.
  EXPECT_FALSE(Event.IsAlreadyBound(heir, "OnValue"));

  // A null object is ignored, and the call returns before it drops dead bindings. They are still
  // in the list below, so IsBound has to look at the objects and not at the size of the list.
  Event.AddDynamic(nullptr, "OnValue");
  alive->MarkAsGarbage();
  EXPECT_FALSE(Event.IsBound()) << "bindings of dead objects do not count";
}

TEST_F(DelegateTest, AddUniqueDynamicAndRemoveAll) {
  UListener* a = MakeListener("A");
  Event.AddUniqueDynamic(a, "OnValue");
  // Case is ignored here too, so this counts as the same binding and adds nothing.
  Event.AddUniqueDynamic(a, "ONVALUE");
  Event.AddDynamic(a, "OnValueOnce");
  Event.AddUObject(a, &UListener::Note);
  Event.Broadcast(1);
  EXPECT_EQ(Log, (std::vector<FString>{"A:1", "A:1", "A:1"})) << "OnValue once, OnValueOnce once, Note once";

  Log.clear();
  // OnValueOnce has already removed itself, which leaves OnValue on the dynamic side and Note on
  // the native side.
  Event.RemoveAll(a);
  Event.Broadcast(2);
  EXPECT_TRUE(Log.empty()) << "RemoveAll takes the object's dynamic and native bindings";
  EXPECT_FALSE(Event.IsBound());
}

TEST_F(DelegateTest, MulticastNativeBindings) {
  TMulticastDelegate<int> d;
  UListener* owner = MakeListener("Owner");
  int raw = 0;
  struct FPlain {
    int* Out;
    void Add(int v) { *Out += v; }
  } plain{&raw};

  // Starts invalid and doubles as a flag, so the first handler adds the late one only once.
  FDelegateHandle late;
  // Adding may move the stored entries in memory. The lambda being run belongs to the broadcast's
  // copy, so it stays valid meanwhile.
  const FDelegateHandle first = d.AddLambda([&](int v) {
    Log.push_back("first:" + std::to_string(v));
    if (!late.IsValid()) late = d.AddLambda([&](int w) { Log.push_back("late:" + std::to_string(w)); });
  });
  d.AddWeakLambda(owner, [&](int v) { Log.push_back("weak:" + std::to_string(v)); });
  d.AddUObject(static_cast<const UListener*>(owner), &UListener::NoteConst);
  // No weak pointer guards a plain object, so it has to stay alive until its binding is removed.
  d.AddRaw(&plain, &FPlain::Add);

  d.Broadcast(1);
  EXPECT_EQ(Log, (std::vector<FString>{"first:1", "weak:1", "const:1"})) << "one added during a broadcast waits";
  EXPECT_EQ(raw, 1);

  Log.clear();
  // Both of the owner's entries stay in the list but are skipped from now on.
  owner->MarkAsGarbage();
  // Raw bindings are found by the object's address, so no handle is needed.
  d.RemoveAll(&plain);
  EXPECT_TRUE(d.Remove(first));
  // The handle's entry is already gone, so nothing is removed and the result is false.
  EXPECT_FALSE(d.Remove(first));
  d.Broadcast(2);
  // Only the late handler is left: first and plain were removed, and the owner is dead.
  EXPECT_EQ(Log, (std::vector<FString>{"late:2"}));
  EXPECT_EQ(raw, 1);
  EXPECT_NE(first, late);
}

TEST_F(DelegateTest, SingleDelegates) {
  UListener* l = MakeListener("L");

  TDelegate<int(int)> doubled =
      TDelegate<int(int)>::CreateUObject(static_cast<const UListener*>(l), &UListener::Doubled);
  EXPECT_TRUE(doubled.IsBound());
  EXPECT_EQ(doubled.GetUObject(), l);
  // Execute does not check the binding itself, so IsBound comes first.
  EXPECT_EQ(doubled.Execute(21), 42);

  TDelegate<void(int)> note;
  // With nothing bound it returns false and calls nothing.
  EXPECT_FALSE(note.ExecuteIfBound(1));
  note.BindUObject(l, &UListener::Note);
  EXPECT_TRUE(note.ExecuteIfBound(1));
  TDelegate<void(int)> weak =
      TDelegate<void(int)>::CreateWeakLambda(l, [&](int v) { Log.push_back("weak:" + std::to_string(v)); });
  EXPECT_TRUE(weak.ExecuteIfBound(2));

  l->MarkAsGarbage();
  // The stored function is still there; the dead owner alone makes the delegate count as unbound.
  EXPECT_FALSE(doubled.IsBound()) << "a delegate of a dead object is unbound";
  EXPECT_FALSE(note.ExecuteIfBound(3));
  EXPECT_FALSE(weak.ExecuteIfBound(3));
  EXPECT_EQ(Log, (std::vector<FString>{"L:1", "weak:2"}));

  // A plain lambda has no owner to watch, so it stays bound until Unbind.
  TDelegate<void(int)> lambda =
      TDelegate<void(int)>::CreateLambda([&](int v) { Log.push_back("lambda:" + std::to_string(v)); });
  EXPECT_TRUE(lambda.ExecuteIfBound(4));
  lambda.Unbind();
  EXPECT_FALSE(lambda.IsBound());
}

TEST_F(DelegateTest, SingleDynamicDelegate) {
  UListener* l = MakeListener("L");
  TDynamicDelegate<void(int)> d;
  EXPECT_FALSE(d.ExecuteIfBound(1));
  d.BindUFunction(l, "NotImplemented");
  // IsBound looks only at the object. The name is looked up when the delegate runs, so a bound
  // delegate may still run nothing.
  EXPECT_TRUE(d.IsBound());
  EXPECT_FALSE(d.ExecuteIfBound(1)) << "a missing function runs nothing";
  d.BindUFunction(l, "OnValue");
  EXPECT_TRUE(d.ExecuteIfBound(2));
  l->MarkAsGarbage();
  EXPECT_FALSE(d.IsBound());
  // The dead object is caught before any lookup by name, so the log keeps its single line.
  EXPECT_FALSE(d.ExecuteIfBound(3));
  EXPECT_EQ(Log, (std::vector<FString>{"L:2"}));
}

}  // namespace
