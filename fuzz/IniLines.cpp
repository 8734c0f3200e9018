// The INI fuzz target's oracle: lines compared in code units, the way the file object cuts them.
#include "IniLines.h"

#include <algorithm>
#include <vector>

namespace forms::fuzz {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Judges a write to a settings file by comparing its lines before and after. Both bodies are cut
// into lines whose content and break are views of the caller's bytes, which must therefore outlive
// them. Equal lines are matched from the front, then from the back; what remains between is the
// change, judged by its size and by whether the replaced line set the key.
struct Line {
  Bytes content;
  Bytes lineBreak;
};

bool Same(Bytes a, Bytes b) { return std::ranges::equal(a, b); }
bool Same(const Line& a, const Line& b) {
  return Same(a.content, b.content) && Same(a.lineBreak, b.lineBreak);
}

// A line ends at CR, LF or CRLF, each a whole code unit.
std::vector<Line> SplitLines(Bytes data, TextEncoding encoding) {
  const std::size_t unit = CodeUnitSize(encoding);
  const bool bigEndian = encoding == TextEncoding::kUtf16Be;
  // Reads whole code units, so the 0x0A byte inside a UTF-16 character such as U+0A41 is not taken
  // for a line feed.
  auto unitAt = [&](std::size_t at) -> unsigned {
    if (unit == 1) return data[at];
    return bigEndian ? (data[at] << 8) | data[at + 1] : (data[at + 1] << 8) | data[at];
  };
  std::vector<Line> lines;
  std::size_t begin = 0;
  std::size_t at = 0;
  while (at + unit <= data.size()) {
    const unsigned u = unitAt(at);
    if (u != '\r' && u != '\n') {
      at += unit;
      continue;
    }
    std::size_t end = at + unit;
    if (u == '\r' && end + unit <= data.size() && unitAt(end) == '\n') end += unit;
    lines.push_back({data.subspan(begin, at - begin), data.subspan(at, end - at)});
    begin = at = end;
  }
  // Data that ends in a break gets no extra empty line; an odd last byte in UTF-16 stays in this
  // line's content.
  if (begin < data.size()) lines.push_back({data.subspan(begin), {}});
  return lines;
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a line's text is `key=...` (blanks around the name allowed, case ignored).
bool SetsKey(Bytes content, TextEncoding encoding, std::string_view key) {
  const std::string text = DecodeText(content, encoding);
  const auto equals = text.find('=');
  if (equals == std::string::npos) return false;
  // Only the first "=" counts: " Name = a=b" gives the name "Name" once the blanks are trimmed.
  std::string_view name = std::string_view(text).substr(0, equals);
  const auto first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  return std::ranges::equal(name, key, [](char a, char b) { return Fold(a) == Fold(b); });
}

}  // namespace

std::optional<std::string> CheckOneKeyWritten(Bytes before, Bytes after, TextEncoding encoding,
                                              std::string_view key) {
  const std::vector<Line> old = SplitLines(before, encoding);
  const std::vector<Line> now = SplitLines(after, encoding);
  std::size_t head = 0;
  while (head < old.size() && head < now.size()) {
    // With "a=1" before and "a=1\n" plus "b=2" after, the first line still matches, leaving none
    // removed and one added.
    const bool gainedBreak = head + 1 == old.size() && old[head].lineBreak.empty() &&
                             Same(old[head].content, now[head].content);
    if (!Same(old[head], now[head]) && !gainedBreak) break;
    ++head;
  }
  // The tail stops where the head ended, so no line is matched twice and the subtractions below
  // cannot wrap: "x\n" becoming "x\n" twice gives head 1, tail 0.
  std::size_t tail = 0;
  while (head + tail < old.size() && head + tail < now.size() &&
         Same(old[old.size() - 1 - tail], now[now.size() - 1 - tail])) {
    ++tail;
  }
  const std::size_t removed = old.size() - head - tail;
  const std::size_t added = now.size() - head - tail;
  if (removed > 1) return "more than one line changed, from line " + std::to_string(head + 1);
  if (removed == 1 && !SetsKey(old[head].content, encoding, key)) {
    return "line " + std::to_string(head + 1) + " changed but does not set the key";
  }
  if (removed == 1 && added == 0) return "the key's line vanished";
  // A replaced line accounts for one of the new lines, so it raises the limit from two to three.
  if (added > 2 + removed) return std::to_string(added) + " lines were added";
  return std::nullopt;
}

}  // namespace forms::fuzz
