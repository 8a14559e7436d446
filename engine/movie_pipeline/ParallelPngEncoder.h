#pragma once
// A PNG encoder for renders that are waited for: the rows are filtered (Sub)
// and deflated at zlib's fastest level in bands on the thread pool, the
// bands' deflate streams joined into one zlib stream (each band but the last
// ends on a byte boundary, its checksum combined), so a 1920x1080 still
// takes a few hundredths of a second instead of a fifth of one.

#include "engine/core/Map.h"
#include "engine/core/String.h"
#include "engine/image/ImageEncoder.h"

namespace kelvo::movie_pipeline {

// The same images and failures as FImageEncoder::EncodePNG.
TOptional<std::vector<uint8>> EncodePngInParallel(const FRawImageView& Image, FString* OutError = nullptr);

}  // namespace kelvo::movie_pipeline
