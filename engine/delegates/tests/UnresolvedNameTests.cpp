// A name bound or called at run time that the target cannot answer to is a
// fault in our code: it is logged as an error where it happens, not found
// silently later.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/delegates/Delegates.h"
#include "engine/object/LatentActionInfo.h"

namespace {

// A target whose two handlers share one counter but differ in signature: OnDone takes nothing,
// OnValue an int. Each name can therefore serve as a match or a mismatch, depending on the
// caller's signature. Logged messages use the registered class name, NamedTarget.
class UNamedTarget : public UObject {
  KELVO_CLASS(UNamedTarget, UObject)
 public:
  int Calls = 0;
  void OnDone() { ++Calls; }
  void OnValue(int) { ++Calls; }
  static void RegisterFunctions(UClass& Class) {
    Class.AddMemberFunction("OnDone", &UNamedTarget::OnDone);
    Class.AddMemberFunction("OnValue", &UNamedTarget::OnValue);
  }
};
KELVO_IMPLEMENT_CLASS(UNamedTarget, "NamedTarget", "/Script/EngineTests")

struct UnresolvedNameTest : ::testing::Test {
  // gtest builds a new fixture for each test, so Calls starts at 0 every time.
  UNamedTarget* Target = NewObject<UNamedTarget>();
  void TearDown() override {
    // One test marks the target as garbage itself, hence the check before doing it here.
    if (IsValid(Target)) Target->MarkAsGarbage();
    CollectGarbage();
  }
};

bool LoggedError(const FScopedLogCapture& Log, std::string_view Text) {
  // The text may be any part of a message, but a line of another verbosity does not count.
  for (const FLogLine& Line : Log.GetLines())
    if (Line.Verbosity == ELogVerbosity::Error && Line.Message.find(Text) != FString::npos) return true;
  return false;
}

TEST_F(UnresolvedNameTest, ABindingToAMissingOrMismatchedHandlerIsAnError) {
  struct FCase {
    const char* Name;
    const char* Logged;
  };
  const FCase Cases[] = {
      {"OnMissing", "AddDynamic: NamedTarget has no function OnMissing"},
      {"OnDone", "AddDynamic: NamedTarget has a function OnDone, but of another signature"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // A capture for each case, so that one case's message cannot satisfy the next.
    FScopedLogCapture Log;
    TDynamicMulticastDelegate<int> Event;
    // AddDynamic logs the error yet still stores the binding, so the broadcast below does try the
    // name and must reach no handler.
    Event.AddDynamic(Target, Case.Name);
    EXPECT_TRUE(LoggedError(Log, Case.Logged));
    Event.Broadcast(1);
    EXPECT_EQ(Target->Calls, 0);
  }

  FScopedLogCapture Log;
  TDynamicMulticastDelegate<int> Event;
  Event.AddDynamic(Target, "OnValue");
  Event.Broadcast(1);
  EXPECT_EQ(Target->Calls, 1);
  EXPECT_TRUE(Log.GetLines().empty()) << "a handler that resolves logs nothing";
}

TEST_F(UnresolvedNameTest, ALatentCallbackThatDoesNotResolveIsAnError) {
  // Taken while the target lives, so that the last step can present a weak pointer whose object
  // has since died.
  const TWeakObjectPtr<UObject> Weak(Target);
  {
    FScopedLogCapture Log;
    EXPECT_TRUE(kelvo::object::RunLatentCallback(FLatentActionInfo(0, 1, "OnDone", Target), Weak));
    EXPECT_EQ(Target->Calls, 1);
    EXPECT_TRUE(Log.GetLines().empty());
  }
  // OnGone was never registered, and OnValue needs an int while the callback passes no arguments,
  // as the successful OnDone run shows.
  for (const char* Name : {"OnGone", "OnValue", ""}) {
    SCOPED_TRACE(Name);
    FScopedLogCapture Log;
    EXPECT_FALSE(kelvo::object::RunLatentCallback(FLatentActionInfo(0, 1, Name, Target), Weak));
    EXPECT_TRUE(LoggedError(Log, "latent callback: NamedTarget") || LoggedError(Log, "of another signature"));
  }
  // Still the one call from OnDone: the failed names ran nothing.
  EXPECT_EQ(Target->Calls, 1);

  // A target that died in the meantime is not a fault: nothing is logged.
  Target->MarkAsGarbage();
  FScopedLogCapture Log;
  EXPECT_FALSE(kelvo::object::RunLatentCallback(FLatentActionInfo(0, 1, "OnDone", nullptr), Weak));
  EXPECT_TRUE(Log.GetLines().empty());
}

TEST_F(UnresolvedNameTest, ACallOfAnotherSignatureIsAnErrorButAnUnimplementedEventIsNot) {
  {
    FScopedLogCapture Log;
    EXPECT_FALSE(Target->CallFunctionByName<void(FString)>("OnValue", FString("x")));
    EXPECT_TRUE(LoggedError(Log, "CallFunctionByName: NamedTarget has a function OnValue, but of another signature"));
  }
  FScopedLogCapture Log;
  // Unlike AddDynamic, a direct call by a name the class lacks just returns false and logs
  // nothing; only a registered name with another signature is an error.
  EXPECT_FALSE(Target->CallFunctionByName<void()>("ContentEventNotImplemented"));
  EXPECT_TRUE(Log.GetLines().empty());
}

}  // namespace
