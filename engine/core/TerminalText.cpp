#include "engine/core/TerminalText.h"

#include <algorithm>

namespace kelvo::str {

FString EscapeForTerminal(std::string_view Text, std::size_t MaxBytes) {
  FString Out;
  Out.reserve(std::min(Text.size(), MaxBytes) + 8);
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const auto C = static_cast<unsigned char>(Text[I]);
    FString Piece;
    if (C == '\n')
      Piece = "\\n";
    else if (C == '\r')
      Piece = "\\r";
    else if (C == '\t')
      Piece = "\\t";
    else if (C == '\\')
      Piece = "\\\\";
    else if (C < 0x20 || C == 0x7f)
      Piece = Printf("\\x%02x", C);
    else if (C == 0xC2 && I + 1 < Text.size() && static_cast<unsigned char>(Text[I + 1]) >= 0x80 &&
             static_cast<unsigned char>(Text[I + 1]) <= 0x9f) {
      // A C1 control in UTF-8; U+009B alone starts an escape sequence on some terminals.
      Piece = Printf("\\u%04x", static_cast<unsigned char>(Text[I + 1]));
      ++I;
    } else if (C >= 0xC0) {
      // A whole UTF-8 sequence stays as it is.
      const std::size_t Length = C >= 0xF0 ? 4 : C >= 0xE0 ? 3 : 2;
      std::size_t End = I + 1;
      while (End < Text.size() && End < I + Length && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80) ++End;
      Piece.assign(Text.substr(I, End - I));
      I = End - 1;
    } else if (C >= 0x80 && C <= 0x9f) {
      Piece = Printf("\\x%02x", C);  // a stray byte that is a C1 control in Latin-1 terminals
    } else {
      Piece.assign(1, static_cast<char>(C));
    }
    if (Out.size() + Piece.size() > MaxBytes) {
      Out += "...";
      return Out;
    }
    Out += Piece;
  }
  return Out;
}

}  // namespace kelvo::str
