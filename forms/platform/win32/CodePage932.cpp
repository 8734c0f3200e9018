// CP932 conversion through Windows' own code page 932 tables.
#include <windows.h>

#include <climits>

#include "forms/Exceptions.h"
#include "forms/TextEncoding.h"
#include "forms/platform/win32/WideText.h"

namespace forms {
namespace {

constexpr UINT kCp932 = 932;
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

bool IsLeadByte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
bool IsTrailByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }
// Half-width katakana, the only single bytes above 0x7F that are characters. Windows' table
// also maps 0x80, 0xA0 and 0xFD-0xFF (to U+0080 and private-use points); they are refused
// here as on Linux, so that one file reads the same on both systems.
bool IsSingleByteKana(std::uint8_t byte) { return byte >= 0xA1 && byte <= 0xDF; }

// One character's bytes in UTF-8, or nothing when the code page has no such character.
bool AppendCharacter(const std::uint8_t* bytes, int count, std::string& out) {
  wchar_t wide[2];
  const int got = ::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS,
                                        reinterpret_cast<const char*>(bytes), count, wide, 2);
  if (got <= 0) return false;
  out += win32::FromWide(std::wstring_view(wide, static_cast<std::size_t>(got)));
  return true;
}

}  // namespace

// Character by character, so that a byte which does not begin a valid CP932 character
// becomes U+FFFD and decoding resumes at the next byte (a stray lead byte before CR or LF
// must never swallow the line break). Runs of plain ASCII are copied as they are.
std::string Cp932ToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::uint8_t byte = bytes[at];
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    const bool pair = IsLeadByte(byte) && at + 1 < bytes.size() && IsTrailByte(bytes[at + 1]);
    const int count = pair ? 2 : 1;
    if ((pair || IsSingleByteKana(byte)) && AppendCharacter(bytes.data() + at, count, out)) {
      at += static_cast<std::size_t>(count);
    } else {
      out += kUtf8Replacement;
      ++at;
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> Utf8ToCp932(std::string_view text) {
  const std::wstring wide = win32::ToWide(text);
  if (wide.empty()) {
    if (text.empty()) return std::vector<std::uint8_t>();
    return std::nullopt;
  }
  if (wide.find(L'\uFFFD') != std::wstring::npos &&
      text.find(kUtf8Replacement) == std::string::npos)
    return std::nullopt;  // the UTF-8 itself was broken
  const int length = static_cast<int>(wide.size());
  BOOL lossy = FALSE;
  const int size = ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr,
                                         0, nullptr, &lossy);
  if (size <= 0 || lossy) return std::nullopt;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                        reinterpret_cast<char*>(out.data()), size, nullptr, nullptr);
  return out;
}

}  // namespace forms
