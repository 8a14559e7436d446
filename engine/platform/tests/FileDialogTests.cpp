/*
 * Checks the file dialog backends without showing a window. The functions that build zenity's
 * arguments and read its output are called directly; the blocking and pending dialogs are then run
 * against shell scripts standing in for zenity. The scripted and headless backends follow, and
 * last the choice of a backend from PATH and the display variables. Scripts and their marker files
 * live in an FTempDir made by the test, so what one run records cannot be taken for another's.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "engine/core/FileHelper.h"

#include "engine/core/testing/ScopedEnv.h"
#include "engine/core/tests/TempDir.h"
#include "engine/platform/HeadlessFileDialogs.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "engine/platform/ScriptedFileDialogs.h"
#include "engine/platform/ZenityFileDialogs.h"
#include "engine/platform/tests/FakeProgram.h"

using kelvo::test::FScopedEnv;

using FArgs = std::vector<FString>;

// Whole vectors are compared, so the order of the options counts as well as their text. An option
// and its value share one element, which is why spaces, quotes and `$(id)` appear here without any
// escaping.
TEST(ZenityFileDialogs, BuildsOneArgumentPerOption) {
  const std::vector<FFileDialogFilter> filters = {{"Models", "*.glb;*.gltf"}, {"All files (*.*)", "*.*"}};
  struct FCase {
    const char* What;
    bool bSave;
    FString Title, Path, File;
    bool bMultiple;
    FArgs Expected;
  };
  // The folder reaches zenity with exactly one slash after it: "/home/u/models" gains one, "/m/"
  // keeps its own, and "/out dir" with "shot 1.png" becomes "/out dir/shot 1.png".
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
  // The list is split at ';', blanks around a piece are trimmed and an empty piece is dropped. A
  // digit has no case, so "b1" becomes "[bB]1".
  EXPECT_EQ(FZenityFileDialogs::ToZenityPatterns(" *.a ;; *.b1"), "*.[aA] *.[bB]1");
  // A space would split the pattern in two for zenity, so the one inside the name becomes '?',
  // which matches any single character.
  EXPECT_EQ(FZenityFileDialogs::ToZenityPatterns("my file*"), "[mM][yY]?[fF][iI][lL][eE]*");
  EXPECT_EQ(FZenityFileDialogs::ToZenityPatterns(";"), "");

  // With a single choice the whole output is one path, less its final newline, so a '|' in a file
  // name survives. Only a multiple choice is split, at the newline that BuildArguments sets as
  // separator.
  EXPECT_EQ(FZenityFileDialogs::ParseOutput("/a b/c|d.png\n", false), FArgs{"/a b/c|d.png"});
  EXPECT_EQ(FZenityFileDialogs::ParseOutput("/a\n/b c\n", true), (FArgs{"/a", "/b c"}));
  // A bare newline counts as no path, not as one empty path.
  EXPECT_TRUE(FZenityFileDialogs::ParseOutput("\n", false).empty());
  EXPECT_TRUE(FZenityFileDialogs::ParseOutput("", true).empty());
}

TEST(ZenityFileDialogs, RunsTheProgramAndReadsItsAnswer) {
  FTempDir dir;
  const FString program = WriteFakeProgram(dir.Get(), "zenity", "/m/a.glb\n/m/b.glb\n");
  FZenityFileDialogs dialogs(program);
  // "Skipped" has no wildcard, so zenity is never shown it. The reported index still counts in the
  // caller's list, which makes "Models" 1 and not 0.
  const auto selection = dialogs.OpenFile("Open", "/m", "", {{"Skipped", ";"}, {"Models", "*.glb"}}, true);
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->Paths, (FArgs{"/m/a.glb", "/m/b.glb"}));
  EXPECT_EQ(selection->FilterIndex, 1);  // the first filter zenity was shown
  // No wait is needed: OpenFile blocks until the script has ended, and the script puts its
  // argument file in place before it prints.
  EXPECT_EQ(ReadFakeProgramArgs(program),
            FZenityFileDialogs::BuildArguments(false, "Open", "/m", "", {{"Skipped", ";"}, {"Models", "*.glb"}}, true));

  // Exit status 1 is zenity's "cancelled".
  FZenityFileDialogs cancelling(WriteFakeProgram(dir.Get(), "cancels", "/m/a.glb\n", 1));
  // This script prints a path and still exits with 1, so the exit status outweighs the output.
  EXPECT_FALSE(cancelling.SaveFile("Save", "/m", "a.glb", {}));
  FZenityFileDialogs missing(dir / "not-there");
  EXPECT_FALSE(missing.OpenFile("Open", "", "", {}, false));
}

namespace {

// A zenity stand-in that notes its process id, waits (at most a minute) until
// `go` exists and then prints `output` and exits with `exitCode`.
FString WriteWaitingZenity(const FTempDir& dir, const FString& output, int exitCode) {
  const FString path = dir / "zenity";
  // `$$` is the id of the process running the script, the one the backend started. It is written
  // under a temporary name and moved, so whoever finds "pid" reads a whole number. `output`
  // becomes printf's format: callers write "\\n" for a newline, and a '%' in it would be taken as
  // a conversion. 6000 rounds of 0.01 s make the minute.
  const FString script = "#!/bin/sh\necho $$ > '" + dir / "pid.tmp" + "'\nmv '" + dir / "pid.tmp" + "' '" +
                         dir / "pid" + "'\nn=0\nwhile [ ! -e '" + dir / "go" +
                         "' ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\nprintf '" + output + "'\nexit " +
                         kelvo::str::FromInt(exitCode) + "\n";
  FFileHelper::SaveStringToFile(script, path, EEncodingOptions::ForceUTF8WithoutBOM, EFileWrite::None, 0755);
  return path;
}

// The answer of a dialog polled until it answers (a minute at most).
std::optional<FFileDialogSelection> PollUntilAnswered(IPendingFileDialog& dialog) {
  // The loop stops at the first Poll that returns true, and the check after it polls again, so a
  // finished dialog has to go on reporting that it is finished.
  for (int i = 0; i < 6000 && !dialog.Poll(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(dialog.Poll()) << "no answer within a minute";
  return dialog.GetAnswer();
}

}  // namespace

TEST(ZenityFileDialogs, TheOpenDialogRunsWhileTheCallerGoesOn) {
  const std::vector<FFileDialogFilter> filters = {{"Models", "*.glb"}};
  struct FCase {
    const char* What;
    FString Output;
    int ExitCode;
    // nullopt stands for a cancel. The last case below shows that exit status 0 is not enough for
    // a choice: without a printed path it is a cancel too.
    std::optional<FArgs> Expected;
  };
  const FCase cases[] = {
      {"a file chosen", "/m/a b.glb\\n", 0, FArgs{"/m/a b.glb"}},
      {"cancelled", "", 1, std::nullopt},
      {"closed without a choice", "", 0, std::nullopt},
  };
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.What);
    // A new folder for each case, since a "go" file left by the case before would let the script
    // end at once.
    FTempDir dir;
    FZenityFileDialogs dialogs(WriteWaitingZenity(dir, c.Output, c.ExitCode));
    const std::unique_ptr<IPendingFileDialog> pending = dialogs.BeginOpenFile("Open", "/m", "", filters, false);
    ASSERT_NE(pending, nullptr);
    // The script cannot end before "go" exists, so these polls do not race with it. They would
    // fail if Poll reported an end too early.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(pending->Poll()) << "open until the user closes it";
    EXPECT_FALSE(pending->GetAnswer());
    ASSERT_TRUE(FFileHelper::SaveStringToFile("", dir / "go"));
    const std::optional<FFileDialogSelection> answer = PollUntilAnswered(*pending);
    // Stops here on a mismatch, so that `*c.Expected` below is read only when it holds a value.
    ASSERT_EQ(answer.has_value(), c.Expected.has_value());
    if (answer) {
      EXPECT_EQ(answer->Paths, *c.Expected);
      EXPECT_EQ(answer->FilterIndex, 0);
    }
  }
}

TEST(ZenityFileDialogs, DroppingAnOpenDialogEndsZenity) {
  FTempDir dir;
  FZenityFileDialogs dialogs(WriteWaitingZenity(dir, "/m/a.glb\\n", 0));
  auto pending = dialogs.BeginOpenFile("Open", "", "", {}, false);
  FString pid;
  for (int i = 0; i < 6000 && !FFileHelper::LoadFileToString(pid, dir / "pid"); ++i) {
    EXPECT_FALSE(pending->Poll());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // std::stol throws on an empty string; a script that never started should fail the test here
  // instead.
  ASSERT_FALSE(pid.empty());
  pending.reset();
  // Signal 0 delivers nothing and only asks whether the process exists. A killed but unreaped
  // child still exists for kill, so -1 shows that dropping the dialog also waited for it.
  EXPECT_EQ(::kill(pid_t(std::stol(pid)), 0), -1) << "ended and reaped, not left running";

  // zenity missing: cancelled at once, as the blocking form is.
  FZenityFileDialogs missing(dir / "not-there");
  // A program that cannot start still gives a pending dialog, not null, so a caller needs no
  // separate path for it.
  const auto none = missing.BeginOpenFile("Open", "", "", {}, false);
  EXPECT_TRUE(none->Poll());
  EXPECT_FALSE(none->GetAnswer());
}

TEST(ScriptedFileDialogs, AnswersInOrderAndRecordsWhatWasAsked) {
  FScriptedFileDialogs script;
  script.QueueAnswer({"/a.png", "/b.png"}, 1);
  script.QueueCancel();
  // Two paths are queued for a question that allows one; the answer below holds only the first.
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
  // An empty queue answers like a cancel, and the question is still recorded, which makes the four
  // requests counted below.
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

  // Without a real dialog the form that does not wait answers at once.
  script.QueueAnswer({"/e.png"});
  const auto pending = script.BeginOpenFile("Later", "", "", filters, false);
  EXPECT_TRUE(pending->Poll());
  ASSERT_TRUE(pending->GetAnswer());
  EXPECT_EQ(pending->GetAnswer()->Paths, FArgs{"/e.png"});
  EXPECT_EQ(script.GetRequests().back().Title, "Later");
  FHeadlessFileDialogs headless;
  const auto cancelled = headless.BeginOpenFile("Open", "", "", {}, false);
  EXPECT_TRUE(cancelled->Poll());
  EXPECT_FALSE(cancelled->GetAnswer());
}

TEST(PlatformFileDialogs, BackendFollowsTheDisplayAndCanBeReplaced) {
  FTempDir dir;
  WriteFakeProgram(dir.Get(), "zenity");
  // PATH holds only the test folder, so the zenity found is the fake one, whether or not the
  // machine has a real one.
  const FScopedEnv path("PATH", dir.Get());
  {
    // Both variables are cleared, because either one alone is enough for a display, as the next
    // two blocks rely on.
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
    // Hides the fake zenity again: a display without the program still gives the headless backend.
    const FScopedEnv noZenity("PATH", "/nonexistent");
    EXPECT_TRUE(dynamic_cast<FHeadlessFileDialogs*>(FPlatformFileDialogs::MakeDefaultBackend().get()));
  }

  // Addresses are compared from here on, since the question is which object is in use. Each scope
  // must bring back the backend that was active before it, so leaving the inner one gives `outer`
  // and not the default.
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
