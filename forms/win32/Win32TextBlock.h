// Text laid out in lines the way the labels draw it: Japanese breaks between any two
// characters, other text at word boundaries when a word fits and anywhere when none does.
#pragma once

#include <string>
#include <vector>

#include "forms/components/StdCtrlTypes.h"
#include "forms/win32/Win32Backend.h"

namespace forms::win32 {

class Win32TextBlock {
 public:
  // Lays out `text` in the font selected into `dc`; `wrapWidth` 0 keeps each paragraph on
  // one line.
  Win32TextBlock(HDC dc, const std::wstring& text, int wrapWidth);

  const std::vector<std::wstring>& Lines() const { return lines_; }
  // The widest line and the height of all lines.
  SIZE Size() const;
  // Draws the lines from the top of `area`, each aligned by `alignment`.
  void Draw(HDC dc, const RECT& area, TAlignment alignment) const;

 private:
  void AddParagraph(HDC dc, std::wstring_view paragraph, int wrapWidth);
  void AddLine(HDC dc, std::wstring_view line);

  std::vector<std::wstring> lines_;
  std::vector<int> widths_;
  int lineHeight_ = 0;
};

}  // namespace forms::win32
