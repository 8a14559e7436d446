/*
 * Sends small images through the shared write queue and checks the future each Enqueue returns:
 * true once the file is written, false when the write is refused. Files are then read back from a
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/FileHelper.h"
#include "engine/core/tests/TempDir.h"
#include "engine/movie_pipeline/ImageWriteQueue.h"

namespace {

// The image is 3 by 2, so it needs exactly 6 pixels.
std::unique_ptr<FImageWriteTask> Task(const FString& path, FColor color) {
  auto task = std::make_unique<FImageWriteTask>();
  task->Filename = path;
  task->PixelData = std::make_unique<TImagePixelData<FColor>>(FIntPoint(3, 2), std::vector<FColor>(6, color));
  return task;
}

TEST(ImageWriteQueue, WritesMoreFilesThanItKeepsPendingAndEachFutureSaysSo) {
  FTempDir dir;
  std::vector<std::future<bool>> futures;
  // Three times the limit makes Enqueue meet a full queue before any future is waited for. Frame
  // 7, read below, exists only if MaxPendingWrites is at least 3.
  const int32 count = FImageWriteQueue::MaxPendingWrites * 3;
  for (int32 i = 0; i < count; ++i)
    futures.push_back(
        FImageWriteQueue::Get().Enqueue(Task(dir / kelvo::str::Printf("sub/frame_%d.png", i), FColor(uint8(i), 0, 0))));
  for (std::future<bool>& future : futures) EXPECT_TRUE(future.get());
  // The count must have dropped before the last future completes, or this check would race with
  // the writer.
  EXPECT_EQ(FImageWriteQueue::Get().GetNumPendingWrites(), 0);
  std::vector<uint8> bytes;
  // The test never creates "sub", so the write has to.
  ASSERT_TRUE(FFileHelper::LoadFileToArray(bytes, dir / "sub/frame_7.png"));
  TOptional<FDecodedImage> image = FImageDecoder::Decode(bytes);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->Width, 3);
  EXPECT_EQ(image->BGRA[2], 7) << "red of pixel 0";
}

TEST(ImageWriteQueue, RefusedWritesCompleteTheirFutureWithFalse) {
  FTempDir dir;
  const FString existing = dir / "existing.png";
  ASSERT_TRUE(FFileHelper::SaveStringToFile("keep", existing));
  auto keep = Task(existing, FColor(1, 2, 3));
  // The task is otherwise valid, so only the existing file can refuse it; "keep" is read back at
  // the end.
  keep->bOverwriteFile = false;
  auto empty = Task(dir / "empty.png", FColor());
  empty->PixelData.reset();
  auto jpeg = Task(dir / "x.jpg", FColor());
  jpeg->Format = EImageFormat::JPEG;
  auto halfData = std::make_unique<FImageWriteTask>();
  halfData->Filename = dir / "half.png";
  halfData->PixelData = std::make_unique<TImagePixelData<FFloat16Color>>(
      FIntPoint(1, 1), std::vector<FFloat16Color>{FFloat16Color(FLinearColor(1, 0, 0, 1))});

  EXPECT_FALSE(FImageWriteQueue::Get().Enqueue(std::move(keep)).get());
  EXPECT_FALSE(FImageWriteQueue::Get().Enqueue(std::move(empty)).get());
  EXPECT_FALSE(FImageWriteQueue::Get().Enqueue(std::move(jpeg)).get());
  EXPECT_FALSE(FImageWriteQueue::Get().Enqueue(nullptr).get());
  EXPECT_TRUE(FImageWriteQueue::Get().Enqueue(std::move(halfData)).get()) << "half floats are written as 16 bits";
  FString text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(text, existing));
  EXPECT_EQ(text, "keep");
  EXPECT_FALSE(std::filesystem::exists(dir / "x.jpg"));
}

}  // namespace
