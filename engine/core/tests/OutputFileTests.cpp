/*
 * Runs kelvo::file::WriteOutputFile against the real file system. Each test makes its own
 * FTempDir, calls the writer, then looks at the folder again through Read and Names. The cases
 * cover replacing a file, refusing targets that are not regular files, and system failures that
 * must leave the earlier file intact. Two forms of the writer are used: one returns a bool and
 * fills a text, the other returns a TExpected with an error code and a source place.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/OutputFile.h"
#include "engine/core/tests/TempDir.h"

namespace {

std::string Read(const FString& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

std::vector<uint8> Bytes(std::string_view Text) { return {Text.begin(), Text.end()}; }

// Only the output itself is left in the folder: no temporary file stays behind.
std::vector<std::string> Names(const FString& Folder) {
  std::vector<std::string> Out;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) Out.push_back(Entry.path().filename());
  // directory_iterator gives entries in no specified order, so they are sorted before being
  // compared with a fixed list.
  std::sort(Out.begin(), Out.end());
  return Out;
}

TEST(OutputFileTest, WritesANewFileAndReplacesAnOldOne) {
  FTempDir Dir;
  FString Error;
  ASSERT_TRUE(kelvo::file::WriteOutputFile(Dir / "out.png", Bytes("first"), Error)) << Error;
  ASSERT_TRUE(kelvo::file::WriteOutputFile(Dir / "out.png", Bytes("second"), Error)) << Error;
  EXPECT_EQ(Read(Dir / "out.png"), "second");
  EXPECT_EQ(Names(Dir.Get()), std::vector<std::string>{"out.png"});
}

TEST(OutputFileTest, ASymbolicLinkAtTheTargetIsRefusedNotFollowed) {
  FTempDir Dir;
  std::ofstream(Dir / "victim") << "keep me";
  // out.png now points at victim, so a writer that followed the link would overwrite "keep me".
  ASSERT_EQ(::symlink((Dir / "victim").c_str(), (Dir / "out.png").c_str()), 0);
  FString Error;
  EXPECT_FALSE(kelvo::file::WriteOutputFile(Dir / "out.png", Bytes("render"), Error));
  EXPECT_NE(Error.find("symbolic link"), FString::npos) << Error;
  EXPECT_EQ(Read(Dir / "victim"), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(std::string(Dir / "out.png")));
}

TEST(OutputFileTest, PathsThatNameNoRegularFileAreRefused) {
  FTempDir Dir;
  ASSERT_EQ(::mkdir((Dir / "folder.png").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((Dir / "fifo.png").c_str(), 0600), 0);
  // FTempDir joins by plain concatenation, so Dir / "" is the folder's own path with its trailing
  // slash. In the last path the parent folder does not exist.
  for (const FString& Path : {FString(), Dir / "", Dir / "folder.png", Dir / "fifo.png", Dir / "no/such/folder.png"}) {
    // Declared inside the loop so that text left by one path cannot satisfy the check for the
    // next.
    FString Error;
    EXPECT_FALSE(kelvo::file::WriteOutputFile(Path, Bytes("render"), Error)) << Path;
    EXPECT_FALSE(Error.empty()) << Path;
  }
  // The error value tells a bad name, a wrong kind of file and a refusing system apart.
  using kelvo::EErrorCode;
  const struct {
    FString Path;
    EErrorCode Code;
  } Cases[] = {{FString(), EErrorCode::InvalidArgument},
               {Dir / "", EErrorCode::InvalidArgument},
               {Dir / "folder.png", EErrorCode::WrongKind},
               {Dir / "fifo.png", EErrorCode::WrongKind},
               {Dir / "no/such/folder.png", EErrorCode::Io}};
  for (const auto& Case : Cases) {
    const kelvo::TExpected<void> Written = kelvo::file::WriteOutputFile(Case.Path, Bytes("render"));
    ASSERT_FALSE(Written) << Case.Path;
    EXPECT_EQ(Written.Error().Code, Case.Code) << Case.Path << ": " << Written.Error().Describe();
    EXPECT_NE(Written.Error().Where.find("OutputFile.cpp"), FString::npos) << Written.Error().Where;
  }
}

// A full disk, made real by the file-size limit: the write fails with the
// system's reason and the previous render is untouched.
TEST(OutputFileTest, AFailedWriteLeavesThePreviousFileAndSaysWhy) {
  FTempDir Dir;
  std::ofstream(Dir / "out.png") << "previous render";
  rlimit Old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
  // A write past the limit raises SIGXFSZ, whose default action ends the process. When it is
  // ignored, the write returns EFBIG instead, which reads "File too large".
  const auto OldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit Small = Old;
  // Only the soft limit drops, so an unprivileged process may raise it again. The 4096 bytes below
  // exceed 64.
  Small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
  FString Error;
  // The result is kept and checked later, so that the limit and the handler are restored before
  // any check can print or leave the test.
  const bool bWritten = kelvo::file::WriteOutputFile(Dir / "out.png", std::vector<uint8>(4096, 7), Error);
  ::setrlimit(RLIMIT_FSIZE, &Old);
  ::signal(SIGXFSZ, OldHandler);
  EXPECT_FALSE(bWritten);
  EXPECT_NE(Error.find("File too large"), FString::npos) << Error;
  EXPECT_EQ(Read(Dir / "out.png"), "previous render");
  EXPECT_EQ(Names(Dir.Get()), std::vector<std::string>{"out.png"});
}

TEST(OutputFileTest, AFolderThatCannotBeWrittenLeavesThePreviousFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  FTempDir Dir;
  std::ofstream(Dir / "out.png") << "previous render";
  // Mode 0500 forbids creating or renaming entries but leaves out.png itself writable, so writing
  // over the old file in place would wrongly succeed here.
  ASSERT_EQ(::chmod(Dir.Get().c_str(), 0500), 0);
  FString Error;
  // An EXPECT, so that a failure still reaches the chmod that lets FTempDir delete the folder's
  // contents.
  EXPECT_FALSE(kelvo::file::WriteOutputFile(Dir / "out.png", Bytes("render"), Error));
  ::chmod(Dir.Get().c_str(), 0700);
  EXPECT_NE(Error.find("Permission denied"), FString::npos) << Error;
  EXPECT_EQ(Read(Dir / "out.png"), "previous render");
}

}  // namespace
