/*
 * Refills each newline-separated paragraph word by word, with Used counting the characters on the
 * current line, so runs of blanks shrink to one.
 */
#include "content/ui/TextWrap.h"

#include <sstream>

namespace kelvo::content {

FString WrapWords(const FString& Text, size_t Columns) {
  if (Columns == 0) return Text;
  FString Out;
  std::istringstream Paragraphs(Text);
  FString Paragraph;
  bool bFirstParagraph = true;
  while (std::getline(Paragraphs, Paragraph)) {
    if (!bFirstParagraph) Out += '\n';
    bFirstParagraph = false;
    std::istringstream Words(Paragraph);
    FString Word;
    size_t Used = 0;
    while (Words >> Word) {
      // A word longer than a line is cut, not left to stretch the box.
      while (Word.size() > Columns) {
        if (Used > 0) Out += '\n';
        Out += Word.substr(0, Columns);
        Word.erase(0, Columns);
        // Marks the line as full, so that the rest of the word starts a new one.
        Used = Columns;
      }
      if (Word.empty()) continue;
      // The 1 is the joining blank: at 10 columns "hello" and "you" take 5 + 1 + 3 = 9 and share a
      // line.
      if (Used > 0 && Used + 1 + Word.size() > Columns) {
        Out += '\n';
        Used = 0;
      } else if (Used > 0) {
        Out += ' ';
        ++Used;
      }
      Out += Word;
      Used += Word.size();
    }
  }
  return Out;
}

}  // namespace kelvo::content
