/*
 * Records short synthetic movies with FVideoRecorder and checks them by reading the files back
 * through ReadMovie, so the expectations rest on the finished file as well as on the recorder's
 * return values. TestFrame makes the pictures and Record runs a whole Open, EncodeFrame and Close
 * cycle; tests that look at a step in between call the recorder directly. The tests work in their
 * own FTempDir and share no state. The stop test forks, and the address test listens on a loopback
 * socket.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <vector>

#include "engine/core/StopSignals.h"
#include "engine/core/tests/TempDir.h"
#include "render/video/VideoRecorder.h"
#include "render/video/tests/MovieReadBack.h"

namespace {

using kelvo::test::ReadMovie;

// A moving gradient, so the encoder has something to predict.
std::vector<FColor> TestFrame(int32 Width, int32 Height, int32 Index) {
  // The casts wrap at 256, which keeps the gradient moving: at X = 63 the first channel is 252 for
  // frame 0 and back to 0 for frame 4. Rows are stored one after another without padding.
  std::vector<FColor> Pixels(static_cast<std::size_t>(Width) * Height);
  for (int32 Y = 0; Y < Height; ++Y)
    for (int32 X = 0; X < Width; ++X)
      Pixels[static_cast<std::size_t>(Y) * Width + X] =
          FColor(static_cast<uint8>(X * 4 + Index), static_cast<uint8>(Y * 4), static_cast<uint8>(Index * 8));
  return Pixels;
}

// Stops at the first step that fails and returns false without closing, so the recorder's
// destructor then ends the recording. True means that Close succeeded too.
bool Record(FVideoRecorder& Recorder, const FString& File, int32 Frames, FFrameRate Rate = FFrameRate(30, 1),
            int32 Width = 64, int32 Height = 48) {
  if (!Recorder.Open(File, Width, Height, Rate, 2000)) return false;
  for (int32 I = 0; I < Frames; ++I)
    if (!Recorder.EncodeFrame(TestFrame(Width, Height, I))) return false;
  return Recorder.Close();
}

struct FContainerCase {
  const char* FileName;
  const char* Codec;  // the container's default video codec
};

// Holds no state; it only ties the FContainerCase parameter to the test below.
class VideoRecorderContainers : public ::testing::TestWithParam<FContainerCase> {};

TEST_P(VideoRecorderContainers, TheFileNameChoosesContainerAndCodecAndEveryFrameIsReadBack) {
  FTempDir Dir;
  const FString File = Dir / GetParam().FileName;
  FVideoRecorder Recorder;
  ASSERT_TRUE(Record(Recorder, File, 15)) << Recorder.GetLastError();
  const auto Movie = ReadMovie(File);
  ASSERT_TRUE(Movie) << File;
  EXPECT_EQ(Movie->CodecName, GetParam().Codec);
  EXPECT_EQ(Movie->Width, 64);
  EXPECT_EQ(Movie->Height, 48);
  EXPECT_EQ(Movie->FrameCount, 15);
  // 15 frames at 30 fps last 0.5 s. The margin is one and a half frames, 0.05 s, so a container
  // that is one frame out still passes; the exact count is checked above.
  EXPECT_NEAR(Movie->DurationSeconds, 0.5, 1.5 / 30);
}

// The upper-case name checks that the extension is matched without regard to case. No name
// generator is given, so gtest numbers the cases by position, and inserting one in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(ByFileName, VideoRecorderContainers,
                         ::testing::Values(FContainerCase{"movie.mp4", "h264"}, FContainerCase{"MOVIE.MP4", "h264"},
                                           FContainerCase{"movie.mov", "h264"}, FContainerCase{"movie.mkv", "h264"},
                                           FContainerCase{"movie.mpg", "mpeg1video"},
                                           FContainerCase{"movie.mpeg", "mpeg1video"},
                                           FContainerCase{"movie.avi", "mpeg4"}));

// Covers an image format, a sound format, no extension and an unknown one. After the refused Open
// the recorder must act as closed: encoding and closing both return false.
TEST(VideoRecorder, NamesWithoutAMovieFormatFailCleanlyAndLeaveNoFile) {
  FTempDir Dir;
  for (const char* Name : {"movie.gif", "sound.wav", "movie", "movie.unknownext"}) {
    FVideoRecorder Recorder;
    EXPECT_FALSE(Recorder.Open(Dir / Name, 64, 48, 30, 2000)) << Name;
    EXPECT_FALSE(Recorder.IsOpen());
    EXPECT_FALSE(Recorder.GetLastError().empty()) << Name;
    EXPECT_FALSE(Recorder.EncodeFrame(TestFrame(64, 48, 0)));
    EXPECT_FALSE(Recorder.Close());
    EXPECT_FALSE(std::filesystem::exists(Dir / Name)) << Name;
  }
}

TEST(VideoRecorder, AFolderThatDoesNotExistFailsTheOpen) {
  FTempDir Dir;
  FVideoRecorder Recorder;
  EXPECT_FALSE(Recorder.Open(Dir / "missing/movie.mp4", 64, 48, 30, 2000));
  // Matches only a part of the message, so the rest of its wording may change.
  EXPECT_NE(Recorder.GetLastError().find("Failed to open file"), FString::npos) << Recorder.GetLastError();
}

TEST(VideoRecorder, OddSizesAreRefusedWithAMessageNamingTheSize) {
  FTempDir Dir;
  FVideoRecorder Recorder;
  EXPECT_FALSE(Recorder.Open(Dir / "odd.mp4", 65, 48, 30, 2000));
  EXPECT_NE(Recorder.GetLastError().find("65 x 48"), FString::npos) << Recorder.GetLastError();
  // Zero is even, so this case needs the size check to refuse empty pictures as well as odd ones.
  // It also reuses a recorder whose previous Open failed.
  EXPECT_FALSE(Recorder.Open(Dir / "zero.mp4", 0, 48, 30, 2000));
  EXPECT_FALSE(std::filesystem::exists(Dir / "odd.mp4"));
}

// Encoders may hold frames back to look ahead or reorder. Frames still inside at Close must reach
// the file, and a lost tail would show as a smaller count.
TEST(VideoRecorder, NFramesInGiveNFramesOut) {
  FTempDir Dir;
  for (const int32 Frames : {1, 7, 40}) {
    FVideoRecorder Recorder;
    const FString File = Dir / kelvo::str::Printf("n%d.mp4", Frames);
    ASSERT_TRUE(Record(Recorder, File, Frames)) << Recorder.GetLastError();
    const auto Movie = ReadMovie(File);
    ASSERT_TRUE(Movie);
    EXPECT_EQ(Movie->FrameCount, Frames);
  }
}

TEST(VideoRecorder, TimeStampsFollowTheStreamTimeBase) {
  FTempDir Dir;
  // Matroska counts in milliseconds: 60 fps must still play at 60 fps.
  FVideoRecorder Recorder;
  ASSERT_TRUE(Record(Recorder, Dir / "sixty.mkv", 12, FFrameRate(60, 1)));
  const auto Movie = ReadMovie(Dir / "sixty.mkv");
  ASSERT_TRUE(Movie);
  // The expected stamps below are in milliseconds, so the test first makes sure that the stream
  // really counts 1000 units to the second.
  ASSERT_EQ(Movie->TimeBaseDen / Movie->TimeBaseNum, 1000);
  ASSERT_EQ(Movie->Pts.size(), 12u);
  // At 60 fps frames are 16.67 ms apart, so whole stamps run 0, 17, 33, 50. Each may be off by its
  // own rounding of half a unit, but errors must not add up: steps of 17 would put frame 11 at 187
  // instead of 183.3.
  for (std::size_t I = 0; I < Movie->Pts.size(); ++I)
    EXPECT_NEAR(static_cast<double>(Movie->Pts[I] - Movie->Pts[0]), I * 1000.0 / 60.0, 0.5) << I;
  EXPECT_NEAR(Movie->DurationSeconds, 12.0 / 60.0, 1.5 / 60.0);
}

TEST(VideoRecorder, ARationalFrameRateStaysRational) {
  FTempDir Dir;
  FVideoRecorder Recorder;
  ASSERT_TRUE(Record(Recorder, Dir / "ntsc.mp4", 30, FFrameRate(30000, 1001)));
  const auto Movie = ReadMovie(Dir / "ntsc.mp4");
  ASSERT_TRUE(Movie);
  // Cross-multiplied, so the fraction passes in any equivalent form. A rate rounded to 30/1 fails,
  // with 30030 against 30000.
  EXPECT_EQ(Movie->FrameRateNum * 1001LL, Movie->FrameRateDen * 30000LL)
      << Movie->FrameRateNum << "/" << Movie->FrameRateDen;
  // 30 frames last 1.001 s. The margin is too wide to tell this from 30 fps, which is left to the
  // exact check above.
  EXPECT_NEAR(Movie->DurationSeconds, 30 * 1001.0 / 30000.0, 0.05);
}

TEST(VideoRecorder, AFrameOfAnotherSizeIsRefusedAndTheMovieGoesOn) {
  FTempDir Dir;
  FVideoRecorder Recorder;
  ASSERT_TRUE(Recorder.Open(Dir / "sizes.mp4", 64, 48, 30, 2000));
  EXPECT_TRUE(Recorder.EncodeFrame(TestFrame(64, 48, 0)));
  // Both a smaller picture and an empty one are refused while the recorder stays open. The final
  // count of 2 shows that neither left a frame in the movie.
  EXPECT_FALSE(Recorder.EncodeFrame(TestFrame(32, 24, 1)));
  EXPECT_FALSE(Recorder.EncodeFrame({}));
  EXPECT_TRUE(Recorder.EncodeFrame(TestFrame(64, 48, 2)));
  EXPECT_TRUE(Recorder.Close());
  EXPECT_EQ(ReadMovie(Dir / "sizes.mp4")->FrameCount, 2);
}

TEST(VideoRecorder, ClosingTwiceAndRecordingAgainStartAfresh) {
  FTempDir Dir;
  FVideoRecorder Recorder;
  ASSERT_TRUE(Record(Recorder, Dir / "first.mp4", 5));
  // Nothing is open any more, so the second Close reports false; the same recorder can still start
  // a new file.
  EXPECT_FALSE(Recorder.Close());
  ASSERT_TRUE(Record(Recorder, Dir / "second.mp4", 3));
  EXPECT_EQ(ReadMovie(Dir / "first.mp4")->FrameCount, 5);
  const auto Second = ReadMovie(Dir / "second.mp4");
  ASSERT_TRUE(Second);
  EXPECT_EQ(Second->FrameCount, 3);
  // Pts is sorted, so front() is the earliest stamp. A frame counter carried over from the first
  // recording would make it larger than 0.
  EXPECT_EQ(Second->Pts.front(), 0) << "a second recording starts again at time 0";
}

TEST(VideoRecorder, OpeningAnOpenRecorderFinishesTheFirstFile) {
  FTempDir Dir;
  FVideoRecorder Recorder;
  ASSERT_TRUE(Recorder.Open(Dir / "a.mp4", 64, 48, 30, 2000));
  for (int32 I = 0; I < 4; ++I) ASSERT_TRUE(Recorder.EncodeFrame(TestFrame(64, 48, I)));
  // No Close comes before this: Open itself has to finish a.mp4, whose 4 frames are checked at the
  // end. The new size shows that the second movie does not keep the first one's dimensions.
  ASSERT_TRUE(Recorder.Open(Dir / "b.mp4", 32, 24, 30, 2000));
  EXPECT_TRUE(Recorder.EncodeFrame(TestFrame(32, 24, 0)));
  EXPECT_TRUE(Recorder.Close());
  EXPECT_EQ(ReadMovie(Dir / "a.mp4")->FrameCount, 4);
  EXPECT_EQ(ReadMovie(Dir / "b.mp4")->FrameCount, 1);
}

TEST(VideoRecorder, DestroyingAnOpenRecorderClosesItsFile) {
  FTempDir Dir;
  {
    // The inner scope runs the destructor before the file is read; no Close is called.
    FVideoRecorder Recorder;
    ASSERT_TRUE(Recorder.Open(Dir / "dropped.mp4", 64, 48, 30, 2000));
    for (int32 I = 0; I < 6; ++I) ASSERT_TRUE(Recorder.EncodeFrame(TestFrame(64, 48, I)));
  }
  const auto Movie = ReadMovie(Dir / "dropped.mp4");
  ASSERT_TRUE(Movie);
  EXPECT_EQ(Movie->FrameCount, 6);
}

// Directory order is unspecified, so the names are sorted for comparison. A leading dot sorts
// before letters, which puts a hidden file at index 0.
std::vector<std::string> NamesIn(const FString& Folder) {
  std::vector<std::string> Out;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) Out.push_back(Entry.path().filename());
  std::sort(Out.begin(), Out.end());
  return Out;
}

// Frames go to a hidden file beside the name until the movie is finished: the
// name keeps the previous movie meanwhile, and a run asked to stop (SIGTERM)
// leaves that previous movie and nothing else, never one cut off mid-stream.
// All of it runs in a child that takes the stop request; the child records
// everything itself, since the engine's worker threads do not cross a fork.
TEST(VideoRecorder, TheNameHoldsTheOldMovieUntilTheNewOneIsWholeAndAStopKeepsIt) {
  FTempDir Dir;
  const FString Name = Dir / "movie.mp4";
  // The values double as the child's exit codes. A gtest failure recorded in the child would not
  // reach the parent, so each step returns the code that names it instead.
  enum EStep : int { Done, FirstMovie, DuringSecond, SecondMovie, StoppedMovie };
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    // Installed in the child only. Without the handlers the raise below would kill the child, and
    // the parent would see a signal instead of an exit code.
    kelvo::signals::InstallStopHandlers();
    // Run as a lambda so that its recorders are destroyed on return. The _exit after it runs no
    // destructors, so the child's copy of Dir is never destroyed and the folder stays with the
    // parent.
    const auto Step = [&]() -> EStep {
      FVideoRecorder First;
      if (!Record(First, Name, 4)) return FirstMovie;
      FVideoRecorder Second;
      if (!Second.Open(Name, 64, 48, 30, 2000) || !Second.EncodeFrame(TestFrame(64, 48, 0))) return DuringSecond;
      const std::vector<std::string> During = NamesIn(Dir.Get());
      const auto Previous = ReadMovie(Name);
      // The size is tested first, which keeps the two index reads within bounds. Expected are the
      // hidden file and movie.mp4, the latter still with its 4 frames.
      if (During.size() != 2 || During[0].front() != '.' || During[1] != "movie.mp4" || !Previous ||
          Previous->FrameCount != 4)
        return DuringSecond;
      if (!Second.Close() || NamesIn(Dir.Get()) != std::vector<std::string>{"movie.mp4"}) return SecondMovie;
      // Gets up to 9 frames, a count unlike the 4 and 1 of the earlier movies, so the parent can
      // tell which movie survived.
      FVideoRecorder Stopped;
      bool bOk = Stopped.Open(Name, 64, 48, 30, 2000);
      for (int32 I = 0; bOk && I < 9; ++I) bOk = Stopped.EncodeFrame(TestFrame(64, 48, I));
      ::raise(SIGTERM);
      // After the stop request Close must report false, and the hidden file must be gone even
      // though Stopped has not been destroyed yet.
      if (!bOk || Stopped.Close() || NamesIn(Dir.Get()) != std::vector<std::string>{"movie.mp4"}) return StoppedMovie;
      return Done;
    };
    ::_exit(Step());
  }
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  // False when a signal ended the child, in which case there is no exit code to read.
  ASSERT_TRUE(WIFEXITED(Status)) << "status " << Status;
  EXPECT_EQ(WEXITSTATUS(Status), Done) << "the step that failed (FirstMovie 1, DuringSecond 2, SecondMovie 3, "
                                          "StoppedMovie 4)";
  EXPECT_EQ(NamesIn(Dir.Get()), std::vector<std::string>{"movie.mp4"});
  const auto Kept = ReadMovie(Name);
  ASSERT_TRUE(Kept);
  // One frame means the second movie: the first had 4 and the stopped one was given 9.
  EXPECT_EQ(Kept->FrameCount, 1);
}

}  // namespace

namespace {

// A movie name is a local file name, whatever protocol it looks like.
TEST(VideoRecorder, NamesThatLookLikeAddressesStayLocalFiles) {
  const int Listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(Listener, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Length = sizeof Address;
  // The port is still zero here, so the system picks a free one; getsockname below reads back
  // which.
  ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
  // Once listening, the kernel completes connections without an accept call, so an attempt made
  // during Open would be waiting in the queue.
  ASSERT_EQ(::listen(Listener, 4), 0);
  ASSERT_EQ(::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length), 0);
  const int Port = ntohs(Address.sin_port);

  for (const char* Scheme : {"tcp", "http"}) {
    FVideoRecorder Recorder;
    EXPECT_FALSE(Recorder.Open(kelvo::str::Printf("%s://127.0.0.1:%d/movie.mp4", Scheme, Port), 64, 48, 30, 2000))
        << Scheme;
    // A listening socket polls readable when a connection is waiting. The zero timeout returns at
    // once, and a result of 0 means that none came.
    pollfd Waiting{Listener, POLLIN, 0};
    EXPECT_EQ(::poll(&Waiting, 1, 0), 0) << Scheme << ": nothing may connect";
  }
  ::close(Listener);

  FTempDir Dir;
  FVideoRecorder Recorder;
  // A colon in an ordinary file name must not make the recorder refuse it or write elsewhere.
  ASSERT_TRUE(Record(Recorder, Dir / "take:1.mp4", 3)) << Recorder.GetLastError();
  EXPECT_EQ(ReadMovie(Dir / "take:1.mp4")->FrameCount, 3);
}

}  // namespace
