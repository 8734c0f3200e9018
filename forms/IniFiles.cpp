// The settings file object: INI text read, and edited one line at a time, in the file's own
// encoding.
#include "forms/IniFiles.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/FileSystem.h"
#include "forms/TextEncoding.h"

namespace forms {
namespace {

// Settings files are small, but one that grew by hand or by a tool to hundreds of megabytes is
// still read; past this it is no settings file: reads give defaults, writes refuse.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;
// The system's read buffer holds 2048 characters, terminator included.
constexpr std::size_t kMaxValueChars = 2047;
// Around names and values in the file; names given to the API lose only spaces.
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kDefaultLineBreak = "\r\n";

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string_view Trim(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// --- Lines -------------------------------------------------------------------------------

struct LineSpan {
  std::size_t begin = 0;
  std::size_t contentEnd = 0;  // where the line break starts
  std::size_t end = 0;         // after the line break
};

// Walks the lines of encoded text. A line ends at CR, LF or CRLF, each a whole code unit; the
// last line may have no break.
class LineScanner {
 public:
  LineScanner(ByteView data, TextEncoding encoding)
      : data_(data),
        unit_(CodeUnitSize(encoding)),
        bigEndian_(encoding == TextEncoding::kUtf16Be) {}

  std::optional<LineSpan> Next() {
    if (pos_ >= data_.size()) return std::nullopt;
    LineSpan line{pos_, data_.size(), data_.size()};
    for (; pos_ + unit_ <= data_.size(); pos_ += unit_) {
      const unsigned unit = UnitAt(pos_);
      if (unit != '\r' && unit != '\n') continue;
      line.contentEnd = pos_;
      pos_ += unit_;
      if (unit == '\r' && pos_ + unit_ <= data_.size() && UnitAt(pos_) == '\n') pos_ += unit_;
      line.end = pos_;
      return line;
    }
    pos_ = data_.size();
    return line;
  }

 private:
  unsigned UnitAt(std::size_t pos) const {
    if (unit_ == 1) return data_[pos];
    return bigEndian_ ? (data_[pos] << 8) | data_[pos + 1] : (data_[pos + 1] << 8) | data_[pos];
  }

  ByteView data_;
  std::size_t unit_;
  bool bigEndian_;
  std::size_t pos_ = 0;
};

// --- Parsing -----------------------------------------------------------------------------

enum class LineKind { kOther, kSection, kKey };

struct IniLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;         // trimmed
  std::string_view afterEquals;  // key lines: everything after the first '='
};

// `;` opens a comment only as the first non-blank character; `#` opens nothing. A section
// name ends at the first `]` (or the line's end); text after it is ignored.
IniLine ParseLine(std::string_view line) {
  const auto first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos || line[first] == ';') return {};
  if (line[first] == '[') {
    const auto name = line.substr(first + 1);
    return {LineKind::kSection, Trim(name.substr(0, name.find(']')), kBlanks), {}};
  }
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  return {LineKind::kKey, Trim(line.substr(0, equals), kBlanks), line.substr(equals + 1)};
}

// The value as read: trimmed, with one outer pair of matching quotes removed.
std::string_view ValueOf(std::string_view afterEquals) {
  auto value = Trim(afterEquals, kBlanks);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// --- The file ----------------------------------------------------------------------------

// A settings file's bytes and their decoded text. Decoding keeps every line break and makes
// none, so line N of the text is line N of the bytes: edits are planned on the text and
// applied to the bytes, leaving every other line's bytes as they were.
struct IniContents {
  TextEncoding encoding = TextEncoding::kUtf8;
  Bytes bytes;       // without the byte order mark
  std::string text;  // `bytes` as UTF-8
};

IniContents Decode(ByteView file) {
  IniContents contents;
  contents.encoding = DetectTextEncoding(file);
  const std::size_t bomSize = ByteOrderMark(contents.encoding).size();
  std::size_t size = file.size() - bomSize;
  // A half code unit at the end of UTF-16 is no text; keeping it would misalign every code
  // unit a write appends after it.
  size -= size % CodeUnitSize(contents.encoding);
  contents.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(bomSize),
                        file.begin() + static_cast<std::ptrdiff_t>(bomSize + size));
  contents.text = DecodeText(contents.bytes, contents.encoding);
  return contents;
}

// Reads never fail: whatever keeps the file from being read makes every key its default.
std::optional<IniContents> LoadForReading(const std::string& path) {
  try {
    return Decode(ReadFileBytes(path, kMaxFileBytes));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A missing file is an empty one; a file that exists but cannot be read is never replaced.
IniContents LoadForWriting(const std::string& path) {
  try {
    return Decode(ReadFileBytes(path, kMaxFileBytes));
  } catch (const EFOpenError& error) {
    std::error_code ignored;
    const auto status = std::filesystem::symlink_status(path, ignored);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    throw EIniFileException(error.what());
  } catch (const Exception& error) {
    throw EIniFileException(error.what());
  }
}

// --- Finding a key -----------------------------------------------------------------------

// Where a section and key stand in a file's text, by line index.
struct Lookup {
  std::optional<std::size_t> keyLine;      // the first such key in the first such section
  std::string_view keyText;                // that line, without its break
  std::optional<std::size_t> insertAfter;  // the section's last key line, else its header
  std::size_t insertAt = 0;                // where that line ends in the text
  std::size_t lineCount = 0;
  bool lastLineHasBreak = false;
  std::string_view lineBreak = kDefaultLineBreak;  // the file's first, for lines a write adds
};

// Only the first section of a name is searched, and it ends at the next section header.
Lookup Find(std::string_view text, std::string_view section, std::string_view key) {
  Lookup found;
  enum class State { kBefore, kInside, kAfter } state = State::kBefore;
  bool sawBreak = false;
  LineScanner scanner(AsBytes(text), TextEncoding::kUtf8);
  for (auto line = scanner.Next(); line; line = scanner.Next(), ++found.lineCount) {
    found.lastLineHasBreak = line->end > line->contentEnd;
    if (found.lastLineHasBreak && !std::exchange(sawBreak, true)) {
      found.lineBreak = text.substr(line->contentEnd, line->end - line->contentEnd);
    }
    const auto content = text.substr(line->begin, line->contentEnd - line->begin);
    const IniLine parsed = ParseLine(content);
    if (parsed.kind == LineKind::kSection) {
      if (state == State::kInside) state = State::kAfter;
      if (state == State::kBefore && SameName(parsed.name, section)) {
        state = State::kInside;
        found.insertAfter = found.lineCount;
        found.insertAt = line->end;
      }
    } else if (parsed.kind == LineKind::kKey && state == State::kInside) {
      found.insertAfter = found.lineCount;
      found.insertAt = line->end;
      if (!found.keyLine && SameName(parsed.name, key)) {
        found.keyLine = found.lineCount;
        found.keyText = content;
      }
    }
  }
  return found;
}

std::optional<std::string> FindValue(const std::string& path, std::string_view section,
                                     std::string_view key) {
  section = Trim(section, " ");
  key = Trim(key, " ");
  if (section.empty() || key.empty()) return std::nullopt;
  const auto contents = LoadForReading(path);
  if (!contents) return std::nullopt;
  const Lookup found = Find(contents->text, section, key);
  if (!found.keyLine) return std::nullopt;
  auto value = ValueOf(ParseLine(found.keyText).afterEquals);
  // Values reach callers as C strings on some platforms; a NUL ends them there too.
  value = value.substr(0, value.find('\0'));
  return std::string(Utf8Prefix(value, kMaxValueChars));
}

// --- Whole numbers -----------------------------------------------------------------------

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to eight digits, wrapping to 32 bits as the system's conversion does ($FFFFFFFF is -1).
std::optional<int> ParseHex(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return static_cast<int>(value);
}

std::optional<int> ParseDecimal(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kLimit) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<int> ParseInteger(std::string_view text) {
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(text.substr(2));
  }
  if (!text.empty() && text.front() == '$') return ParseHex(text.substr(1));
  return ParseDecimal(text);
}

// --- Writing -----------------------------------------------------------------------------

// Names that the file could not hold as given (they would read back as another name, or as
// another kind of line) are refused rather than mangled.
std::string_view CheckedName(std::string_view name, bool isSection) {
  const std::string what = isSection ? "section name" : "key name";
  name = Trim(name, " ");
  if (name.empty()) throw EIniFileException("empty " + what);
  if (!IsValidUtf8(name)) throw EIniFileException(what + " is not valid UTF-8");
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      throw EIniFileException(what + " holds a control character");
    }
  }
  if (isSection && name.find(']') != std::string_view::npos) {
    throw EIniFileException("section name \"" + std::string(name) + "\" holds ']'");
  }
  if (!isSection &&
      (name.find('=') != std::string_view::npos || name.front() == '[' || name.front() == ';')) {
    throw EIniFileException("key name \"" + std::string(name) + "\" holds '=' or starts a " +
                            "section or comment");
  }
  return name;
}

// A value must stay on its line: a line break in it would write new keys or sections.
constexpr std::string_view kLineBreaksAndNul("\r\n\0", 3);

void CheckValue(std::string_view value) {
  if (value.find_first_of(kLineBreaksAndNul) != std::string_view::npos) {
    throw EIniFileException("the value holds a line break or NUL character");
  }
  if (!IsValidUtf8(value)) throw EIniFileException("the value is not valid UTF-8");
}

// One change to a file, placed by line so that it applies alike to its bytes and its text.
struct Edit {
  std::optional<std::size_t> line;  // none: the file is empty
  bool replacesContent = false;     // replace the line's content; else insert after the line
  std::string text;                 // UTF-8, with the line breaks it brings
};

// The replacement keeps the line up to the value: the key's spelling and case, and the
// blanks around '=' (so a hand-edited `Color = 5` becomes `Color = 0`).
std::string ReplacedKeyLine(std::string_view keyText, std::string_view value) {
  const auto afterEquals = ParseLine(keyText).afterEquals;
  auto prefix = keyText.size() - afterEquals.size();
  prefix += std::min(afterEquals.size(), afterEquals.find_first_not_of(kBlanks));
  return std::string(keyText.substr(0, prefix)).append(value);
}

// A new key goes right after the section's last key line, so that comments and blank lines
// that follow the section (usually introducing the next one) stay below it. A new section
// goes at the end of the file. Added lines use the file's first line break.
Edit PlanEdit(std::string_view fileText, const Lookup& found, std::string_view section,
              std::string_view key, std::string_view value) {
  if (found.keyLine) return {found.keyLine, true, ReplacedKeyLine(found.keyText, value)};
  const std::string lineBreak(found.lineBreak);
  std::string text = std::string(key) + "=" + std::string(value) + lineBreak;
  // A lone CR right before a line that starts with LF would join it into one CRLF break, and
  // the empty line after the new key would vanish: end the new key's line with CRLF instead.
  if (found.insertAfter && lineBreak == "\r" && fileText.substr(found.insertAt).starts_with('\n')) {
    text += '\n';
  }
  std::optional<std::size_t> after = found.insertAfter;
  if (!after) {
    std::string header = "[";
    header.append(section).append("]").append(lineBreak);
    text.insert(0, header);
    if (found.lineCount > 0) after = found.lineCount - 1;
  }
  const bool unterminatedLast = after && *after + 1 == found.lineCount && !found.lastLineHasBreak;
  if (unterminatedLast) text.insert(0, lineBreak);
  return {after, false, std::move(text)};
}

// The byte range of `data` that `edit` replaces.
std::pair<std::size_t, std::size_t> RangeOf(const Edit& edit, ByteView data,
                                            TextEncoding encoding) {
  if (!edit.line) return {0, 0};
  LineScanner scanner(data, encoding);
  std::optional<LineSpan> line;
  for (std::size_t i = 0; i <= *edit.line; ++i) {
    line = scanner.Next();
    if (!line) throw EIniFileException("the settings file changed its line structure");
  }
  if (edit.replacesContent) return {line->begin, line->contentEnd};
  return {line->end, line->end};
}

template <typename Out, typename In, typename Insert>
Out Splice(ByteView prefix, const In& data, std::pair<std::size_t, std::size_t> range,
           const Insert& insertion) {
  Out out(prefix.begin(), prefix.end());
  out.reserve(prefix.size() + data.size() + insertion.size());
  out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(range.first));
  out.insert(out.end(), insertion.begin(), insertion.end());
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(range.second), data.end());
  return out;
}

// The file's new bytes, in its own encoding. A CP932 file whose changed line has no CP932 form
// becomes UTF-8 as a whole (the other lines keep their text, not their bytes), and so does one
// whose new bytes would pass for UTF-8 and then read back as other text.
Bytes Render(const IniContents& contents, const Edit& edit) {
  if (const auto insertion = EncodeText(edit.text, contents.encoding)) {
    Bytes out = Splice<Bytes>(ByteOrderMark(contents.encoding), contents.bytes,
                              RangeOf(edit, contents.bytes, contents.encoding), *insertion);
    const bool misread = contents.encoding == TextEncoding::kCp932 && IsValidUtf8(out) &&
                         DecodeText(out, TextEncoding::kUtf8) != DecodeText(out, contents.encoding);
    if (!misread) return out;
  }
  const auto range = RangeOf(edit, AsBytes(contents.text), TextEncoding::kUtf8);
  return Splice<Bytes>({}, contents.text, range, edit.text);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  const auto text = FindValue(fileName_, section, key);
  if (!text) return def;
  return ParseInteger(*text).value_or(def);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  return FindValue(fileName_, section, key).value_or(std::string(def));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

bool TIniFile::CanHoldValue(std::string_view value) {
  return value.find_first_of(kLineBreaksAndNul) == std::string_view::npos && IsValidUtf8(value);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  TMemIniFile single(fileName_);
  single.WriteString(section, key, value);
  single.UpdateFile();
}

TMemIniFile::TMemIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  const auto sectionName = CheckedName(section, true);
  const auto keyName = CheckedName(key, false);
  CheckValue(value);
  writes_.push_back({std::string(sectionName), std::string(keyName), std::string(value)});
}

void TMemIniFile::UpdateFile() {
  if (writes_.empty()) return;
  // Another program's save of the same file waits until this one has replaced it, and then
  // starts from what this one wrote.
  const FileUpdateLock lock(fileName_);
  IniContents contents = LoadForWriting(fileName_);
  Bytes bytes;
  for (const auto& write : writes_) {
    // Each write starts from the text the one before it made, as if it had been saved.
    if (&write != &writes_.front()) contents = Decode(bytes);
    bytes = Render(contents, PlanEdit(contents.text, Find(contents.text, write.section, write.key),
                                      write.section, write.key, write.value));
  }
  if (bytes.size() > kMaxFileBytes) {
    throw EIniFileException("\"" + fileName_ + "\" would grow past " +
                            std::to_string(kMaxFileBytes) + " bytes");
  }
  try {
    ReplaceFileContents(fileName_, bytes);
  } catch (const Exception& error) {
    throw EIniFileException(error.what());
  }
  writes_.clear();
}

}  // namespace forms
