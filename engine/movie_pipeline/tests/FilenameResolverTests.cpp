/*
 * Checks the helpers that shape output file names: padding frame numbers, adding tokens that keep
 * outputs apart, and removing frame tokens. The last test covers a resolve that has no job.
 */
#include <gtest/gtest.h>

#include "engine/movie_pipeline/MoviePipelineFilenameResolver.h"

namespace {

using kelvo::movie_pipeline::FormatFrameNumber;
using kelvo::movie_pipeline::ValidateOutputFormatString;

// The pad counts digits without the sign, so -7 with pad 4 becomes "-0007", five characters.
// Longer numbers are not cut, and a negative pad acts like none.
TEST(FilenameResolver, FrameNumbersArePaddedAndASignGetsItsOwnPlace) {
  struct FCase {
    int32 Number;
    int32 Pad;
    const char* Expected;
  } const cases[] = {{7, 4, "0007"}, {-7, 4, "-0007"}, {12345, 4, "12345"}, {0, 0, "0"}, {3, -2, "3"}, {-3, 0, "-3"}};
  for (const FCase& c : cases) EXPECT_EQ(FormatFrameNumber(c.Number, c.Pad), c.Expected) << c.Number << " " << c.Pad;
}

// Missing tokens go in front of the last frame number token, as the case with two of them shows,
// or at the end if there is none. Tokens already present are not repeated.
TEST(FilenameResolver, ValidateOutputFormatStringMakesEachOutputUnique) {
  struct FCase {
    const char* Format;
    bool bRenderPass;
    bool bFrameTest;
    const char* Expected;
  } const cases[] = {
      {"shot.{frame_number}", false, true, "shot.{file_dup}{frame_number}"},
      {"shot.{frame_number}", true, true, "shot.{render_pass}.{file_dup}{frame_number}"},
      {"front", false, true, "front{file_dup}"},
      {"front", true, false, "front{render_pass}.{file_dup}"},
      {"{render_pass}_{frame_number}{file_dup}", true, true, "{render_pass}_{frame_number}{file_dup}"},
      {"a.{frame_number_shot}.b.{frame_number_rel}", false, true,
       "a.{frame_number_shot}.b.{file_dup}{frame_number_rel}"},
  };
  for (const FCase& c : cases) {
    FString format = c.Format;
    ValidateOutputFormatString(format, c.bRenderPass, c.bFrameTest);
    EXPECT_EQ(format, c.Expected) << c.Format;
  }
}

TEST(FilenameResolver, RemoveFrameNumberFormatStrings) {
  // The upper-case token goes only with true, which shows both that the flag covers shot numbers
  // and that case does not matter.
  FString format = "a{frame_number}b{FRAME_NUMBER_SHOT}c{frame_number_rel}";
  kelvo::movie_pipeline::RemoveFrameNumberFormatStrings(format, false);
  EXPECT_EQ(format, "ab{FRAME_NUMBER_SHOT}c");
  kelvo::movie_pipeline::RemoveFrameNumberFormatStrings(format, true);
  EXPECT_EQ(format, "abc");
}

// A refused call must leave both outputs as they were.
TEST(FilenameResolver, WithoutAJobNothingIsResolved) {
  FMoviePipelineFilenameResolveParams params;
  FString path = "unchanged";
  FMoviePipelineFormatArgs args;
  EXPECT_FALSE(kelvo::movie_pipeline::ResolveFilenameFormatArguments("{frame_number}", params, path, args));
  EXPECT_EQ(path, "unchanged");
  EXPECT_TRUE(args.FilenameArguments.IsEmpty());
}

}  // namespace
