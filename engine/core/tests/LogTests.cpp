/*
 * Checks how log lines reach sinks attached to the shared FLog. FScopedLogCapture collects lines
 * for as long as it lives, and captures may overlap. Since FLog outlives each test, a sink left
 * behind would affect later ones.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"

TEST(Log, CaptureSeesCategoryVerbosityAndFormattedText) {
  FScopedLogCapture capture;
  KELVO_LOG(LogKelvo, Warning, "Could not read %s (%d)", "a.json", 3);
  KELVO_LOG(LogKelvo, Log, "plain");

  const auto lines = capture.GetLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Category, "LogKelvo");
  EXPECT_EQ(lines[0].Verbosity, ELogVerbosity::Warning);
  EXPECT_EQ(lines[0].Message, "Could not read a.json (3)");
  EXPECT_EQ(lines[0].ToString(), "LogKelvo: Warning: Could not read a.json (3)");
  // The Log level is left out of the printed line, while other levels such as Warning are named.
  EXPECT_EQ(lines[1].ToString(), "LogKelvo: plain");
  EXPECT_TRUE(capture.Contains("a.json"));
  EXPECT_FALSE(capture.Contains("b.json"));
}

TEST(Log, CaptureEndsWithItsScopeAndNestedCapturesBothSeeLines) {
  FScopedLogCapture outer;
  {
    FScopedLogCapture inner;
    KELVO_LOG(LogTest, Display, "inside");
    EXPECT_EQ(inner.GetLines().size(), 1u);
  }
  KELVO_LOG(LogTest, Error, "after");
  const auto lines = outer.GetLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].ToString(), "LogTest: Error: after");
}

TEST(Log, VerboseLinesAreSkippedWithoutASink) {
  ASSERT_EQ(FLog::Get().GetMaxVerbosity(), ELogVerbosity::Log);
  EXPECT_FALSE(FLog::Get().IsActive(ELogVerbosity::Verbose));
  EXPECT_TRUE(FLog::Get().IsActive(ELogVerbosity::Error));
  // A live capture makes Verbose active, although the maximum verbosity was Log a moment before.
  FScopedLogCapture capture;
  EXPECT_TRUE(FLog::Get().IsActive(ELogVerbosity::Verbose));
}

TEST(Log, ASinkMayRemoveItselfWhileALineIsWritten) {
  int calls = 0;
  // Declared before the sink because the lambda captures it by reference. AddSink's result is
  // stored before the first line is logged, so RemoveSink sees the real handle.
  FLog::FSinkHandle handle = 0;
  handle = FLog::Get().AddSink([&](const FLogLine&) {
    ++calls;
    FLog::Get().RemoveSink(handle);
  });
  KELVO_LOG(LogTest, Log, "one");
  KELVO_LOG(LogTest, Log, "two");
  EXPECT_EQ(calls, 1);
}
