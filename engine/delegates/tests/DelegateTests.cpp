#include <gtest/gtest.h>

#include "engine/delegates/Delegates.h"

namespace {

TEST(DelegateTest, HandlerMayRemoveItselfDuringBroadcast) {
  TMulticastDelegate<int> d;
  int calls = 0;
  FDelegateHandle self;
  self = d.AddLambda([&](int) { ++calls; d.Remove(self); });
  d.AddLambda([&](int) { ++calls; });
  d.Broadcast(1);
  d.Broadcast(1);
  EXPECT_EQ(calls, 3);
}

}  // namespace
