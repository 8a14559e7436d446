#include <gtest/gtest.h>

#include "engine/core/tests/TempDir.h"
#include "engine/platform/HeadlessFileDialogs.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "engine/platform/ScriptedFileDialogs.h"
#include "engine/platform/ZenityFileDialogs.h"
#include "engine/platform/tests/FakeProgram.h"
#include "engine/platform/tests/ScopedEnv.h"

using FArgs = std::vector<FString>;

TEST(ZenityFileDialogs, BuildsOneArgumentPerOption) {
  const std::vector<FFileDialogFilter> filters = {{"Models", "*.glb;*.gltf"}, {"All files (*.*)", "*.*"}};
  struct FCase {
    const char* What;
    bool bSave;
    FString Title, Path, File;
    bool bMultiple;
    FArgs Expected;
  };
  const FCase cases[] = {
      {"open in a folder",
       false,
       "Open Model",
       "/home/u/models",
       "",
       false,
       {"--file-selection", "--title=Open Model", "--filename=/home/u/models/",
        "--file-filter=Models | *.[gG][lL][bB] *.[gG][lL][tT][fF]", "--file-filter=All files (*.*) | *"}},
      {"open several",
       false,
       "T",
       "/m/",
       "",
       true,
       {"--file-selection", "--multiple", "--separator=\n", "--title=T", "--filename=/m/",
        "--file-filter=Models | *.[gG][lL][bB] *.[gG][lL][tT][fF]", "--file-filter=All files (*.*) | *"}},
      {"save with a proposed name; metacharacters stay inside their argument",
       true,
       "Save; rm -rf $(id) `x`",
       "/out dir",
       "shot 1.png",
       false,
       {"--file-selection", "--save", "--confirm-overwrite", "--title=Save; rm -rf $(id) `x`",
        "--filename=/out dir/shot 1.png", "--file-filter=Models | *.[gG][lL][bB] *.[gG][lL][tT][fF]",
        "--file-filter=All files (*.*) | *"}},
  };
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(FZenityFileDialogs::BuildArguments(c.bSave, c.Title, c.Path, c.File, filters, c.bMultiple), c.Expected);
  }
  // No folder and no name: no --filename; a filter without any wildcard is left out.
  EXPECT_EQ(FZenityFileDialogs::BuildArguments(true, "", "", "", {{"Empty", ";;"}}, false),
            (FArgs{"--file-selection", "--save", "--confirm-overwrite", "--title="}));
}

TEST(ZenityFileDialogs, PatternsAndOutput) {
  EXPECT_EQ(FZenityFileDialogs::ToZenityPatterns("*.hdr"), "*.[hH][dD][rR]");
  EXPECT_EQ(FZenityFileDialogs::ToZenityPatterns("*.*"), "*");
  EXPECT_EQ(FZenityFileDialogs::ToZenityPatterns(" *.a ;; *.b1"), "*.[aA] *.[bB]1");
  EXPECT_EQ(FZenityFileDialogs::ToZenityPatterns("my file*"), "[mM][yY]?[fF][iI][lL][eE]*");
  EXPECT_EQ(FZenityFileDialogs::ToZenityPatterns(";"), "");

  EXPECT_EQ(FZenityFileDialogs::ParseOutput("/a b/c|d.png\n", false), FArgs{"/a b/c|d.png"});
  EXPECT_EQ(FZenityFileDialogs::ParseOutput("/a\n/b c\n", true), (FArgs{"/a", "/b c"}));
  EXPECT_TRUE(FZenityFileDialogs::ParseOutput("\n", false).empty());
  EXPECT_TRUE(FZenityFileDialogs::ParseOutput("", true).empty());
}

TEST(ZenityFileDialogs, RunsTheProgramAndReadsItsAnswer) {
  FTempDir dir;
  const FString program = WriteFakeProgram(dir.Get(), "zenity", "/m/a.glb\n/m/b.glb\n");
  FZenityFileDialogs dialogs(program);
  const auto selection = dialogs.OpenFile("Open", "/m", "", {{"Skipped", ";"}, {"Models", "*.glb"}}, true);
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->Paths, (FArgs{"/m/a.glb", "/m/b.glb"}));
  EXPECT_EQ(selection->FilterIndex, 1);  // the first filter zenity was shown
  EXPECT_EQ(ReadFakeProgramArgs(program),
            FZenityFileDialogs::BuildArguments(false, "Open", "/m", "", {{"Skipped", ";"}, {"Models", "*.glb"}}, true));

  // Exit status 1 is zenity's "cancelled".
  FZenityFileDialogs cancelling(WriteFakeProgram(dir.Get(), "cancels", "/m/a.glb\n", 1));
  EXPECT_FALSE(cancelling.SaveFile("Save", "/m", "a.glb", {}));
  FZenityFileDialogs missing(dir / "not-there");
  EXPECT_FALSE(missing.OpenFile("Open", "", "", {}, false));
}

TEST(ScriptedFileDialogs, AnswersInOrderAndRecordsWhatWasAsked) {
  FScriptedFileDialogs script;
  script.QueueAnswer({"/a.png", "/b.png"}, 1);
  script.QueueCancel();
  script.QueueAnswer({"/c.png", "/d.png"});

  const std::vector<FFileDialogFilter> filters = {{"PNG", "*.png"}};
  const auto first = script.OpenFile("Pick", "/start", "", filters, true);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Paths, (FArgs{"/a.png", "/b.png"}));
  EXPECT_EQ(first->FilterIndex, 1);
  EXPECT_FALSE(script.SaveFile("Save", "/out", "x.png", filters));
  const auto single = script.OpenFile("One", "", "", {}, false);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->Paths, FArgs{"/c.png"});  // a single-choice dialog gives one
  EXPECT_FALSE(script.OpenFile("Nothing queued", "", "", {}, false));

  const auto& asked = script.GetRequests();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].Kind, FScriptedFileDialogs::EKind::Open);
  EXPECT_EQ(asked[0].Title, "Pick");
  EXPECT_EQ(asked[0].DefaultPath, "/start");
  EXPECT_EQ(asked[0].Filters, filters);
  EXPECT_TRUE(asked[0].bMultiple);
  EXPECT_EQ(asked[1].Kind, FScriptedFileDialogs::EKind::Save);
  EXPECT_EQ(asked[1].DefaultFile, "x.png");
  EXPECT_EQ(script.GetPendingAnswerCount(), 0u);
}

TEST(PlatformFileDialogs, BackendFollowsTheDisplayAndCanBeReplaced) {
  FTempDir dir;
  WriteFakeProgram(dir.Get(), "zenity");
  const FScopedEnv path("PATH", dir.Get());
  {
    const FScopedEnv display("DISPLAY", std::nullopt);
    const FScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_TRUE(dynamic_cast<FHeadlessFileDialogs*>(FPlatformFileDialogs::MakeDefaultBackend().get()));
  }
  {
    const FScopedEnv display("DISPLAY", std::nullopt);
    const FScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_TRUE(dynamic_cast<FZenityFileDialogs*>(FPlatformFileDialogs::MakeDefaultBackend().get()));
  }
  {
    const FScopedEnv display("DISPLAY", ":0");
    const FScopedEnv noZenity("PATH", "/nonexistent");
    EXPECT_TRUE(dynamic_cast<FHeadlessFileDialogs*>(FPlatformFileDialogs::MakeDefaultBackend().get()));
  }

  IFileDialogBackend& chosen = FPlatformFileDialogs::Get();
  FScriptedFileDialogs outer;
  {
    const FScopedFileDialogBackend useOuter(outer);
    EXPECT_EQ(&FPlatformFileDialogs::Get(), &outer);
    FScriptedFileDialogs inner;
    {
      const FScopedFileDialogBackend useInner(inner);
      EXPECT_EQ(&FPlatformFileDialogs::Get(), &inner);
    }
    EXPECT_EQ(&FPlatformFileDialogs::Get(), &outer);
  }
  EXPECT_EQ(&FPlatformFileDialogs::Get(), &chosen);
}
