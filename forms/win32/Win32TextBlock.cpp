// Text laid out in lines the way the labels draw it.
#include "forms/win32/Win32TextBlock.h"

#include <algorithm>
#include <string_view>

namespace forms::win32 {
namespace {

// Japanese and Chinese characters (and full-width forms) may be split between any two.
bool BreaksAnywhere(wchar_t c) { return c >= 0x2E80; }

// Characters that may not begin a line (closing brackets, Japanese full stops, ...).
bool NeverStartsLine(wchar_t c) {
  return std::wstring_view(
             L"、。，．・：；？！ー）」』】〕｝〉》ゝゞァィゥェォッャュョヮヵヶぁぃぅぇぉっゃゅょゎ"
             L",.:;!?)]}")
             .find(c) != std::wstring_view::npos;
}

// How many characters of `text` go on a line `width` pixels wide (at least one).
std::size_t FittingCount(HDC dc, std::wstring_view text, int width) {
  int fit = 0;
  SIZE size{};
  ::GetTextExtentExPointW(dc, text.data(), static_cast<int>(text.size()), width, &fit, nullptr,
                          &size);
  return std::max<std::size_t>(static_cast<std::size_t>(std::max(fit, 0)), 1);
}

// Where a line that can hold `fit` characters of `text` ends.
std::size_t BreakPosition(std::wstring_view text, std::size_t fit) {
  const wchar_t next = text[fit];
  const wchar_t last = text[fit - 1];
  if (next == L' ') return fit;
  if (BreaksAnywhere(next) || BreaksAnywhere(last)) {
    if (NeverStartsLine(next) && fit > 1) return fit - 1;
    return fit;
  }
  // Inside a word: back to the last space or the last place next to a Japanese character;
  // a word longer than the line breaks where the line is full.
  for (std::size_t i = fit - 1; i > 0; --i) {
    if (text[i] == L' ' || BreaksAnywhere(text[i - 1])) return text[i] == L' ' ? i + 1 : i;
  }
  return fit;
}

}  // namespace

Win32TextBlock::Win32TextBlock(HDC dc, const std::wstring& text, int wrapWidth) {
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  lineHeight_ = metrics.tmHeight;
  std::wstring_view rest = text;
  while (true) {
    const std::size_t end = rest.find_first_of(L"\r\n");
    AddParagraph(dc, rest.substr(0, end), wrapWidth);
    if (end == std::wstring_view::npos) break;
    const std::size_t skip = rest.compare(end, 2, L"\r\n") == 0 ? 2 : 1;
    rest.remove_prefix(end + skip);
  }
}

void Win32TextBlock::AddParagraph(HDC dc, std::wstring_view paragraph, int wrapWidth) {
  if (wrapWidth <= 0 || paragraph.empty()) {
    AddLine(dc, paragraph);
    return;
  }
  while (!paragraph.empty()) {
    const std::size_t fit = FittingCount(dc, paragraph, wrapWidth);
    const std::size_t end =
        fit >= paragraph.size() ? paragraph.size() : BreakPosition(paragraph, fit);
    std::wstring_view line = paragraph.substr(0, end);
    while (!line.empty() && line.back() == L' ') line.remove_suffix(1);
    AddLine(dc, line);
    paragraph.remove_prefix(end);
    while (!paragraph.empty() && paragraph.front() == L' ') paragraph.remove_prefix(1);
  }
}

void Win32TextBlock::AddLine(HDC dc, std::wstring_view line) {
  SIZE size{};
  ::GetTextExtentPoint32W(dc, line.data(), static_cast<int>(line.size()), &size);
  lines_.emplace_back(line);
  widths_.push_back(size.cx);
}

SIZE Win32TextBlock::Size() const {
  const int widest = widths_.empty() ? 0 : *std::max_element(widths_.begin(), widths_.end());
  return {widest, lineHeight_ * static_cast<int>(lines_.size())};
}

void Win32TextBlock::Draw(HDC dc, const RECT& area, TAlignment alignment) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const int width = widths_[i];
    int x = area.left;
    if (alignment == TAlignment::taRightJustify) x = area.right - width;
    if (alignment == TAlignment::taCenter) x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + lineHeight_ * static_cast<int>(i);
    ::ExtTextOutW(dc, x, y, 0, nullptr, lines_[i].c_str(), static_cast<UINT>(lines_[i].size()),
                  nullptr);
  }
}

}  // namespace forms::win32
