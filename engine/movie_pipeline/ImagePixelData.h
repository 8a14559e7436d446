#pragma once
// Pixels handed from the passes to the outputs: a size, a pixel type and the
// pixels themselves, plus a payload that says which pass and frame they are.

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Float16.h"
#include "engine/core/IntPoint.h"
#include "engine/core/Math.h"
#include "engine/movie_pipeline/MoviePipelineFrameTypes.h"

enum class EImagePixelType : uint8 { Color, Float16, Float32 };

struct FImagePixelDataPayload {
  FMoviePipelinePassIdentifier PassIdentifier;
  FMoviePipelineFrameOutputState SampleState;
  int32 SortingOrder = 0;
  // Alpha carries coverage (a stencil layer or an accumulated alpha).
  bool bRequireTransparentOutput = false;
};

class FImagePixelData {
 public:
  virtual ~FImagePixelData() = default;

  FIntPoint GetSize() const noexcept { return Size; }
  EImagePixelType GetType() const noexcept { return Type; }
  // Bits per channel: 8, 16 or 32.
  int32 GetBitDepth() const noexcept;
  // Width * height pixels, rows top to bottom.
  virtual std::size_t GetNumPixels() const noexcept = 0;
  bool IsDataWellFormed() const noexcept {
    return Size.X > 0 && Size.Y > 0 && GetNumPixels() == std::size_t(Size.Area());
  }
  virtual std::unique_ptr<FImagePixelData> CopyImageData() const = 0;
  // The pixels as bytes: GetBitDepth() / 8 * GetNumChannels() per pixel channel set.
  virtual std::span<const uint8> GetRawBytes() const noexcept = 0;
  int32 GetNumChannels() const noexcept { return 4; }

  std::shared_ptr<const FImagePixelDataPayload> GetPayload() const { return Payload; }
  void SetPayload(std::shared_ptr<const FImagePixelDataPayload> InPayload) { Payload = std::move(InPayload); }

 protected:
  FImagePixelData(FIntPoint InSize, EImagePixelType InType, std::shared_ptr<const FImagePixelDataPayload> InPayload)
      : Size(InSize), Type(InType), Payload(std::move(InPayload)) {}

 private:
  FIntPoint Size;
  EImagePixelType Type;
  std::shared_ptr<const FImagePixelDataPayload> Payload;
};

template <class PixelType>
struct TImagePixelDataTraits;
template <>
struct TImagePixelDataTraits<FColor> {
  static constexpr EImagePixelType Type = EImagePixelType::Color;
};
template <>
struct TImagePixelDataTraits<FFloat16Color> {
  static constexpr EImagePixelType Type = EImagePixelType::Float16;
};
template <>
struct TImagePixelDataTraits<FLinearColor> {
  static constexpr EImagePixelType Type = EImagePixelType::Float32;
};

template <class PixelType>
class TImagePixelData final : public FImagePixelData {
 public:
  TImagePixelData(FIntPoint InSize, std::vector<PixelType> InPixels,
                  std::shared_ptr<const FImagePixelDataPayload> InPayload = nullptr)
      : FImagePixelData(InSize, TImagePixelDataTraits<PixelType>::Type, std::move(InPayload)),
        Pixels(std::move(InPixels)) {}

  std::size_t GetNumPixels() const noexcept override { return Pixels.size(); }
  std::unique_ptr<FImagePixelData> CopyImageData() const override {
    return std::make_unique<TImagePixelData>(GetSize(), Pixels, GetPayload());
  }
  std::span<const uint8> GetRawBytes() const noexcept override {
    return {reinterpret_cast<const uint8*>(Pixels.data()), Pixels.size() * sizeof(PixelType)};
  }

  std::vector<PixelType> Pixels;
};

// One output frame as the outputs receive it: every pass's merged pixels.
struct FMoviePipelineMergerOutputFrame {
  FMoviePipelineFrameOutputState FrameOutputState;
  // In the order the passes were listed, one entry per pass identifier.
  std::vector<FMoviePipelinePassIdentifier> ExpectedRenderPasses;
  std::vector<std::pair<FMoviePipelinePassIdentifier, std::unique_ptr<FImagePixelData>>> ImageOutputData;

  const FImagePixelData* FindPass(const FMoviePipelinePassIdentifier& Pass) const {
    for (const auto& [id, data] : ImageOutputData)
      if (id == Pass) return data.get();
    return nullptr;
  }
};

namespace kelvo::movie_pipeline {

// Converts any pixel data to 8 bits per channel (TargetBitDepth must be 8),
// clamping to [0, 1]; with bConvertToSrgb the sRGB curve is applied to
// colour (never to alpha). Null for data that is not well formed.
std::unique_ptr<FImagePixelData> QuantizeImagePixelDataToBitDepth(
    const FImagePixelData& InData, int32 TargetBitDepth,
    std::shared_ptr<const FImagePixelDataPayload> InPayload = nullptr, bool bConvertToSrgb = true);

}  // namespace kelvo::movie_pipeline
