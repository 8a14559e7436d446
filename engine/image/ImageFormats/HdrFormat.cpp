/*
 * Decodes a Radiance picture held in memory into linear floats, then has QuantiseLinearToBGRA
 * derive the 8-bit copy. DecodeHdr walks one offset through the signature, the header lines and
 * the resolution line, then calls ReadScanline twice per row: once to prove that the data covers
 * the row, once to convert it. ReadLine and ReadScanline advance the offset they are given and
 * return false on bad input. Out is untouched until all rows have passed.
 */
#include "engine/image/ImageFormats/HdrFormat.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace kelvo::image {

namespace {

// Reads one header line (without the newline); false at the end of the data.
bool ReadLine(std::span<const uint8> Data, size_t& Pos, std::string_view& Line) {
  const size_t Start = Pos;
  while (Pos < Data.size() && Data[Pos] != '\n') ++Pos;
  // A last line without a newline counts as truncated, even when it holds text.
  if (Pos >= Data.size()) return false;
  Line = std::string_view(reinterpret_cast<const char*>(Data.data()) + Start, Pos - Start);
  ++Pos;
  return true;
}

// Parses "-Y <h> +X <w>" with plain decimal numbers.
bool ParseResolution(std::string_view Line, int64_t& Width, int64_t& Height) {
  auto Number = [&Line](int64_t& Value) {
    while (!Line.empty() && Line.front() == ' ') Line.remove_prefix(1);
    if (Line.empty() || Line.front() < '0' || Line.front() > '9') return false;
    Value = 0;
    while (!Line.empty() && Line.front() >= '0' && Line.front() <= '9') {
      Value = Value * 10 + (Line.front() - '0');
      // Ends the loop long before Value * 10 could overflow 64 bits; the real size limit is left
      // to CheckImageSize.
      if (Value > (int64_t(1) << 40)) return false;
      Line.remove_prefix(1);
    }
    return true;
  };
  auto Token = [&Line](std::string_view Expected) {
    while (!Line.empty() && Line.front() == ' ') Line.remove_prefix(1);
    if (!Line.starts_with(Expected)) return false;
    Line.remove_prefix(Expected.size());
    return true;
  };
  if (!Token("-Y") || !Number(Height) || !Token("+X") || !Number(Width)) return false;
  while (!Line.empty() && (Line.front() == ' ' || Line.front() == '\r')) Line.remove_prefix(1);
  return Line.empty();
}

// One scanline of RGBE quadruples into Line (Width * 4 bytes).
bool ReadScanline(std::span<const uint8> Data, size_t& Pos, size_t Width, uint8* Line) {
  const size_t Left = Data.size() - Pos;
  // A scanline of width 1024 in this form opens with 2, 2, 4, 0, as 4 * 256 + 0 is the width. When
  // the marker or the width differs, the same four bytes are read below as a flat pixel.
  const bool NewRle = Width >= 8 && Width < 0x8000 && Left >= 4 && Data[Pos] == 2 && Data[Pos + 1] == 2 &&
                      (size_t(Data[Pos + 2]) << 8 | Data[Pos + 3]) == Width;
  if (NewRle) {
    Pos += 4;
    // Each of the four components comes as its own run-length stream.
    for (size_t Channel = 0; Channel < 4; ++Channel) {
      size_t X = 0;
      while (X < Width) {
        if (Pos >= Data.size()) return false;
        size_t Count = Data[Pos++];
        // A count of 131 repeats the next byte 3 times; a count of 3 copies the next 3 bytes. Both
        // are checked against the room left in the row before Line is written.
        if (Count > 128) {
          Count -= 128;
          if (X + Count > Width || Pos >= Data.size()) return false;
          const uint8 Value = Data[Pos++];
          for (size_t i = 0; i < Count; ++i) Line[(X++) * 4 + Channel] = Value;
        } else {
          if (Count == 0 || X + Count > Width || Data.size() - Pos < Count) return false;
          for (size_t i = 0; i < Count; ++i) Line[(X++) * 4 + Channel] = Data[Pos++];
        }
      }
    }
    return true;
  }
  // Flat pixels, possibly with the old (1, 1, 1, n) repeat-previous runs.
  size_t X = 0;
  int RepeatShift = 0;
  while (X < Width) {
    if (Data.size() - Pos < 4) return false;
    const uint8* P = Data.data() + Pos;
    Pos += 4;
    if (P[0] == 1 && P[1] == 1 && P[2] == 1) {
      // A run needs a pixel to its left to repeat. The shift limit allows four markers in a row,
      // with shifts 0, 8, 16 and 24.
      if (X == 0 || RepeatShift > 24) return false;
      // Consecutive markers form one count, low byte first: (1, 1, 1, 4) then (1, 1, 1, 2) repeat
      // the pixel 4 + 2 * 256 = 516 times.
      const size_t Count = size_t(P[3]) << RepeatShift;
      if (X + Count > Width) return false;
      for (size_t i = 0; i < Count; ++i, ++X)
        for (size_t c = 0; c < 4; ++c) Line[X * 4 + c] = Line[(X - 1) * 4 + c];
      RepeatShift += 8;
      continue;
    }
    for (size_t c = 0; c < 4; ++c) Line[X * 4 + c] = P[c];
    ++X;
    RepeatShift = 0;
  }
  return true;
}

}  // namespace

bool DecodeHdr(std::span<const uint8> Data, FDecodedImage& Out, FString& Error) {
  size_t Pos = 0;
  std::string_view Line;
  if (!ReadLine(Data, Pos, Line) || !(Line.starts_with("#?RADIANCE") || Line.starts_with("#?RGBE"))) {
    Error = "not a Radiance HDR file";
    return false;
  }
  // Header variables up to the blank line.
  for (;;) {
    if (!ReadLine(Data, Pos, Line)) {
      Error = "truncated HDR header";
      return false;
    }
    // Without this, a blank line ending in CRLF would not be empty and would not end the header.
    if (Line.ends_with('\r')) Line.remove_suffix(1);
    if (Line.empty()) break;
    if (Line.starts_with("FORMAT=") && Line != "FORMAT=32-bit_rle_rgbe") {
      Error = "unsupported HDR pixel format";
      return false;
    }
  }
  int64_t Width = 0, Height = 0;
  if (!ReadLine(Data, Pos, Line) || !ParseResolution(Line, Width, Height)) {
    Error = "unsupported HDR resolution line (only \"-Y h +X w\")";
    return false;
  }
  if (!CheckImageSize(Width, Height, Error)) return false;
  // Runs let a few bytes stand for a whole scanline, so the header's size
  // proves nothing: every scanline is read once before the pixels are
  // allocated, and a short or corrupt file is refused without them.
  std::vector<uint8> Scanline(size_t(Width) * 4);
  std::vector<size_t> RowStarts(static_cast<size_t>(Height));
  for (size_t Y = 0, At = Pos; Y < size_t(Height); ++Y) {
    RowStarts[Y] = At;
    if (!ReadScanline(Data, At, size_t(Width), Scanline.data())) {
      Error = "truncated or corrupt HDR scanline";
      return false;
    }
  }

  Out.Width = static_cast<int32>(Width);
  Out.Height = static_cast<int32>(Height);
  Out.LinearRGBA.assign(size_t(Width) * size_t(Height) * 4, 0.0f);
  for (int64_t Y = 0; Y < Height; ++Y) {
    // The first pass read this row from the same offset and bytes, so the second read cannot fail
    // and its result is dropped.
    size_t At = RowStarts[size_t(Y)];
    (void)ReadScanline(Data, At, size_t(Width), Scanline.data());
    float* Dest = Out.LinearRGBA.data() + size_t(Y) * size_t(Width) * 4;
    for (size_t X = 0; X < size_t(Width); ++X, Dest += 4) {
      const uint8* P = &Scanline[X * 4];
      // The fourth byte is an exponent shared by the three colours. Bytes 128, 64, 0, 129 give a
      // scale of 2^(129 - 136) = 1/128, so 1.0, 0.5 and 0.0; exponent 0 means black.
      const float Scale = P[3] == 0 ? 0.0f : std::ldexp(1.0f, int(P[3]) - (128 + 8));
      Dest[0] = float(P[0]) * Scale;
      Dest[1] = float(P[1]) * Scale;
      Dest[2] = float(P[2]) * Scale;
      Dest[3] = 1.0f;
    }
  }
  QuantiseLinearToBGRA(Out);
  return true;
}

}  // namespace kelvo::image
