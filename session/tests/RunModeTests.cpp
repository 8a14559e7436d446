// The run mode's answers in each way the process can run: who writes the
// local user file, who watches the settings file, who may sign in by itself.

#include <gtest/gtest.h>

#include "session/runmode/KelvoRunMode.h"

namespace {

TEST(RunModeTest, EachWayOfRunningAnswersItsQuestions) {
  struct FCase {
    const char* Name;
    FKelvoRunMode Mode;
    bool bLocalUser;
    bool bReadsUserFile;
    bool bWatches;
  };
  const FKelvoRunMode Desk = FKelvoRunMode::Started(false);
  const FKelvoRunMode Cloud = FKelvoRunMode::Started(true);
  const FCase Cases[] = {
      {"desk", Desk, true, true, true},
      {"desk, unattended", Desk.WithUnattendedJobs(), true, true, false},
      {"desk, render node", Desk.AsRenderNode(), false, true, false},
      {"cloud machine", Cloud, false, false, false},
      {"cloud machine, unattended render node", Cloud.WithUnattendedJobs().AsRenderNode(), false, false, false},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Mode.HasLocalUser(), C.bLocalUser);
    EXPECT_EQ(C.Mode.WritesLocalUserFile(), C.bLocalUser);
    EXPECT_EQ(C.Mode.ReadsLocalUserFile(), C.bReadsUserFile);
    EXPECT_EQ(C.Mode.AllowsAutoLogin(), C.bReadsUserFile);
    EXPECT_EQ(C.Mode.WatchesSettingsFile(), C.bWatches);
  }
}

TEST(RunModeTest, LaterFactsAddToTheModeAndLeaveTheRestAlone) {
  const FKelvoRunMode Node = FKelvoRunMode::Started(true).AsRenderNode();
  EXPECT_TRUE(Node.IsCloudMachine());
  EXPECT_TRUE(Node.IsRenderNode());
  EXPECT_FALSE(Node.IsAutomated());
  EXPECT_EQ(Node.WithUnattendedJobs().AsRenderNode(), Node.WithUnattendedJobs()) << "a second sign-in changes nothing";
  EXPECT_NE(FKelvoRunMode(), FKelvoRunMode::Started(true));
}

}  // namespace
