/*
 * Checks which job a replacement reaches and what survives a sign-out, using a book on its own
 * without an engine or hub.
 */
#include <gtest/gtest.h>

#include "session/jobs/KelvoRenderJobBook.h"

namespace {

FRenderJob Typed(TOptional<ERenderJobTypeEnum> Type) {
  FRenderJob Job;
  Job.Type = Type;
  return Job;
}

TEST(RenderJobBookTest, AReplacementLandsOnTheBatchJobOrOnTheInteractiveJobOfItsType) {
  FKelvoRenderJobBook Book;
  Book.AddBatchJob();
  // Taken after the only AddBatchJob of this test, since a growing vector may move its jobs and
  // leave this pointer dangling.
  FRenderJob* const First = &Book.GetBatch()[0];
  struct FCase {
    const char* Label;
    int32 Index;
    TOptional<ERenderJobTypeEnum> Type;
    FRenderJob* Expected;
  };
  const FCase Cases[] = {
      {"a batch index, whatever the type", 0, ERenderJobTypeEnum::RT_MOVIE, First},
      {"past the list, a still", 1, ERenderJobTypeEnum::RT_STILL, &Book.GetStillJob()},
      {"negative, a movie", -1, ERenderJobTypeEnum::RT_MOVIE, &Book.GetMovieJob()},
      {"past the list without a type", 5, {}, nullptr},
  };
  // Compares addresses, so a different job with equal content would not pass.
  for (const FCase& Case : Cases)
    EXPECT_EQ(Book.FindReplaced(Case.Index, Typed(Case.Type)), Case.Expected) << Case.Label;
}

TEST(RenderJobBookTest, SignOutResetsTheUsersJobsAndKeepsTheFilesJobsAndCounters) {
  FKelvoRenderJobBook Book;
  EXPECT_EQ(Book.GetMovieJob().Type, ERenderJobTypeEnum::RT_MOVIE);
  Book.GetStillJob().Name = "mine";
  // Gives the movie job the wrong type on purpose, so that the reset has to restore it.
  Book.GetMovieJob().Type = ERenderJobTypeEnum::RT_STILL;
  Book.AddBatchJob().bExpanded = true;
  ASSERT_TRUE(Book.DuplicateBatchJob(0));
  EXPECT_FALSE(Book.GetBatch()[1].bExpanded) << "a copy starts closed";
  // The list holds two jobs here, so 2 is the first index outside it.
  EXPECT_FALSE(Book.DuplicateBatchJob(2));
  Book.GetSettingsFileJobs().push_back(Typed(ERenderJobTypeEnum::RT_STILL));
  Book.CountRender(true);
  Book.CountRender(false);
  Book.CountScreenshot();

  Book.ResetUserJobs();
  EXPECT_FALSE(Book.GetStillJob().Name.has_value());
  EXPECT_EQ(Book.GetStillJob().Type, ERenderJobTypeEnum::RT_STILL);
  EXPECT_EQ(Book.GetMovieJob().Type, ERenderJobTypeEnum::RT_MOVIE);
  EXPECT_TRUE(Book.GetBatch().empty());
  EXPECT_EQ(Book.GetSettingsFileJobs().size(), 1u);
  // One counted still and one screenshot make 2 stills; with the one movie the monthly total is 3.
  EXPECT_EQ(Book.GetCounts().StillRenders, 2);
  EXPECT_EQ(Book.GetCounts().AnimationRenders, 1);
  EXPECT_EQ(Book.GetCounts().MonthlyTotalRenders, 3);
}

}  // namespace
