/*
 * Checks the result type that holds either a value or an error, first through a small function
 * that fails on odd numbers, then through the real file reads. The tests cover the error's code,
 * message and origin, the conversion to a bool with out-parameters, and values that can only be
 * moved.
 */
#include "engine/core/Expected.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>

#include "engine/core/FileRead.h"
#include "engine/core/tests/TempDir.h"

namespace {

using kelvo::EErrorCode;
using kelvo::TExpected;
using kelvo::Unexpected;

// Counted from this very line, so the distance to the failing return must stay at three: a line
// added or removed in between, even a comment, makes the origin checks fail.
constexpr int OddLine = __LINE__ + 3;  // the Unexpected in Half

TExpected<int> Half(int Value) {
  if (Value % 2) return Unexpected(EErrorCode::InvalidArgument, "odd");
  return Value / 2;
}

TEST(ExpectedTest, CarriesEitherTheValueOrOneErrorWithItsOrigin) {
  const auto Good = Half(8);
  ASSERT_TRUE(Good);
  EXPECT_EQ(*Good, 4);
  EXPECT_EQ(Good.ValueOr(-1), 4);

  const int Line = OddLine;
  const auto Bad = Half(7);
  ASSERT_FALSE(Bad);
  EXPECT_EQ(Bad.ValueOr(-1), -1);
  EXPECT_EQ(Bad.Error().Code, EErrorCode::InvalidArgument);
  EXPECT_EQ(Bad.Error().Message, "odd");
  // The origin is the line that built the error, not the line that called Half, and the file is
  // named without its folder.
  EXPECT_EQ(Bad.Error().Where, "ExpectedTests.cpp:" + std::to_string(Line));
  EXPECT_EQ(Bad.Error().Describe(), "odd (InvalidArgument at ExpectedTests.cpp:" + std::to_string(Line) + ")");
}

TEST(ExpectedTest, MapsOntoTheBoolAndMessageFormAtAnEdge) {
  // Both calls share these variables on purpose: 6 stores 3, and the failing 5 must leave that 3
  // in place while replacing the message.
  int Value = 0;
  FString Message = "untouched";
  EXPECT_TRUE(Half(6).Into(Value, Message));
  EXPECT_EQ(Value, 3);
  EXPECT_EQ(Message, "untouched");
  EXPECT_FALSE(Half(5).Into(Value, Message));
  EXPECT_EQ(Value, 3) << "a failure leaves the old value alone";
  EXPECT_EQ(Message, "odd");

  FString VoidMessage;
  EXPECT_TRUE(TExpected<void>().Into(VoidMessage));
  EXPECT_TRUE(VoidMessage.empty());
  EXPECT_FALSE(TExpected<void>(Unexpected(EErrorCode::Io, "disk full")).Into(VoidMessage));
  EXPECT_EQ(VoidMessage, "disk full");
}

TEST(ExpectedTest, HoldsMoveOnlyValues) {
  TExpected<std::unique_ptr<int>> Owned(std::make_unique<int>(5));
  ASSERT_TRUE(Owned);
  // The move is needed because a unique_ptr cannot be copied out; Owned is not read again
  // afterwards.
  std::unique_ptr<int> Taken = std::move(Owned).Value();
  ASSERT_TRUE(Taken);
  EXPECT_EQ(*Taken, 5);
}

// The file reads say what kind of failure each was, and still give the same
// words through their older bool form.
TEST(ExpectedTest, FileReadsNameTheKindOfFailure) {
  FTempDir Dir;
  { std::ofstream(Dir / "five.txt") << "12345"; }
  ::mkdir((Dir / "folder").c_str(), 0755);

  struct FCase {
    FString Path;
    int64 MaxBytes;
    EErrorCode Code;
    FString Message;
  };
  // The missing file expects the system's own error text, the other rows the reader's wording.
  const FCase Cases[] = {
      {"", 100, EErrorCode::InvalidArgument, "no usable file name"},
      {Dir / "missing.txt", 100, EErrorCode::NotFound, "No such file or directory"},
      {Dir / "folder", 100, EErrorCode::WrongKind, "it is a folder"},
      {"/dev/null", 100, EErrorCode::WrongKind, "it is not a regular file"},
      {Dir / "five.txt", 4, EErrorCode::TooLarge, "it is larger than 4 bytes"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Path);
    const auto Loaded = kelvo::file::LoadRegularFile(Case.Path, Case.MaxBytes);
    ASSERT_FALSE(Loaded);
    EXPECT_EQ(Loaded.Error().Code, Case.Code);
    EXPECT_EQ(Loaded.Error().Message, Case.Message);
    EXPECT_FALSE(Loaded.Error().Where.empty());

    std::vector<uint8> Out;
    FString Why;
    EXPECT_FALSE(kelvo::file::LoadRegularFile(Out, Case.Path, Case.MaxBytes, Why));
    EXPECT_EQ(Why, Case.Message);
  }
  // The limit is inclusive: the same 5 bytes that were refused at 4 are accepted at 5.
  const auto Five = kelvo::file::LoadRegularFile(Dir / "five.txt", 5);
  ASSERT_TRUE(Five) << Five.Error().Describe();
  EXPECT_EQ(Five->size(), 5u);
}

}  // namespace
