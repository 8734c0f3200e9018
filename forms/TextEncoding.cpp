// Text encodings of settings files: detection, decoding to UTF-8 and encoding back.
#include "forms/TextEncoding.h"

#include <algorithm>
#include <array>

namespace forms {
namespace {

// Turns the bytes of a settings file into UTF-8 text and back, in the encoding that
// DetectTextEncoding picks from the whole file. The byte order mark stays outside both directions:
// DecodeText expects the bytes after it and EncodeText adds none, so ByteOrderMark supplies it
// separately. ReadUtf8 is the one judge of well-formed UTF-8, shared by validation, decoding and
// the conversion to UTF-16. Decoding puts U+FFFD where it cannot read, while encoding refuses with
// std::nullopt rather than alter the text.
constexpr char32_t kReplacement = 0xFFFD;
constexpr std::array<std::uint8_t, 3> kUtf8Bom{0xEF, 0xBB, 0xBF};
constexpr std::array<std::uint8_t, 2> kUtf16LeBom{0xFF, 0xFE};
constexpr std::array<std::uint8_t, 2> kUtf16BeBom{0xFE, 0xFF};

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// A view of the same memory, valid only as long as the text it was made from.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct CodePoint {
  char32_t value;
  std::size_t length;  // bytes taken from the input
};

// The well-formed UTF-8 sequence at `pos`, or std::nullopt (per Unicode's table 3-7).
std::optional<CodePoint> ReadUtf8(std::span<const std::uint8_t> bytes, std::size_t pos) {
  const std::uint8_t lead = bytes[pos];
  if (lead < 0x80) return CodePoint{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  // Leads 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they are refused below
  // together with stray trail bytes (0x80 to 0xBF).
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return std::nullopt;
  }
  // Callers pass a `pos` inside `bytes`, so the subtraction cannot wrap; a sequence cut short by
  // the end counts as malformed.
  if (bytes.size() - pos < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t byte = bytes[pos + i];
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return std::nullopt;
    // Each trail byte adds six bits: E3 81 82 goes from 0x3 to 0xC1 to 0x3042.
    value = (value << 6) | (byte & 0x3F);
  }
  return CodePoint{value, length};
}


std::string DecodeUtf8(std::span<const std::uint8_t> bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes.begin(), bytes.end());
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto c = ReadUtf8(bytes, pos);
    AppendUtf8(out, c ? c->value : kReplacement);
    pos += c ? c->length : 1;  // one byte at a time, so CR and LF are never swallowed
  }
  return out;
}

char16_t Utf16UnitAt(std::span<const std::uint8_t> bytes, std::size_t pos, bool bigEndian) {
  const unsigned first = bytes[pos], second = bytes[pos + 1];
  return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::string DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
  std::string out;
  // A two-byte unit becomes at most three bytes of UTF-8 and a surrogate pair four, so only the
  // replacement for an odd last byte can outgrow this.
  out.reserve(bytes.size() * 3 / 2);
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = Utf16UnitAt(bytes, 2 * i, bigEndian);
    if (IsHighSurrogate(unit) && i + 1 < units) {
      const char32_t next = Utf16UnitAt(bytes, 2 * i + 2, bigEndian);
      if (IsLowSurrogate(next)) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step of `i` skips the low
        // half, which would otherwise be read again as a lone surrogate.
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    // A high surrogate without its partner is replaced alone; the unit after it gets its own turn,
    // so a line break there survives.
    AppendUtf8(out, IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacement : unit);
  }
  if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
  return out;
}

void AppendUtf16Unit(std::vector<std::uint8_t>& out, char32_t unit, bool bigEndian) {
  const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit);
  out.push_back(bigEndian ? high : low);
  out.push_back(bigEndian ? low : high);
}

std::vector<std::uint8_t> EncodeUtf16(std::span<const std::uint8_t> validUtf8, bool bigEndian) {
  std::vector<std::uint8_t> out;
  out.reserve(validUtf8.size() * 2);
  for (std::size_t pos = 0; pos < validUtf8.size();) {
    // Dereferenced unchecked: EncodeText has already refused invalid UTF-8, and any other caller
    // must do the same first.
    const CodePoint c = *ReadUtf8(validUtf8, pos);
    pos += c.length;
    if (c.value < 0x10000) {
      AppendUtf16Unit(out, c.value, bigEndian);
    } else {
      // The reverse of the pairing in DecodeUtf16: U+1F600 less 0x10000 is 0xF600, whose upper ten
      // bits give D83D and lower ten DE00.
      AppendUtf16Unit(out, 0xD800 + ((c.value - 0x10000) >> 10), bigEndian);
      AppendUtf16Unit(out, 0xDC00 + ((c.value - 0x10000) & 0x3FF), bigEndian);
    }
  }
  return out;
}

// CP932 converters differ in what they do with characters the code page lacks (some pick a
// look-alike, as U+301C WAVE DASH for U+FF5E); only a conversion that reads back as the same
// text keeps the settings file's values intact.
std::optional<std::vector<std::uint8_t>> EncodeCp932(std::string_view text) {
  auto bytes = Utf8ToCp932(text);
  if (!bytes || Cp932ToUtf8(*bytes) != text) return std::nullopt;
  return bytes;
}

}  // namespace

// The value is not checked here: a surrogate would come out as ill-formed UTF-8, which is why
// DecodeUtf16 replaces lone ones before calling.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

TextEncoding DetectTextEncoding(std::span<const std::uint8_t> bytes) {
  // Marks are tested before the contents: EF BB BF is itself valid UTF-8, so the mark would go
  // unnoticed, and FF or FE never is, so UTF-16 would pass for CP932. An empty or pure ASCII file
  // ends up as UTF-8.
  if (StartsWith(bytes, kUtf8Bom)) return TextEncoding::kUtf8Bom;
  if (StartsWith(bytes, kUtf16LeBom)) return TextEncoding::kUtf16Le;
  if (StartsWith(bytes, kUtf16BeBom)) return TextEncoding::kUtf16Be;
  return IsValidUtf8(bytes) ? TextEncoding::kUtf8 : TextEncoding::kCp932;
}

std::span<const std::uint8_t> ByteOrderMark(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8Bom:
      return kUtf8Bom;
    case TextEncoding::kUtf16Le:
      return kUtf16LeBom;
    case TextEncoding::kUtf16Be:
      return kUtf16BeBom;
    case TextEncoding::kUtf8:
    case TextEncoding::kCp932:
      break;
  }
  return {};
}

std::size_t CodeUnitSize(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be ? 2 : 1;
}

std::string DecodeText(std::span<const std::uint8_t> bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf16Le:
      return DecodeUtf16(bytes, false);
    case TextEncoding::kUtf16Be:
      return DecodeUtf16(bytes, true);
    case TextEncoding::kCp932:
      return Cp932ToUtf8(bytes);
    case TextEncoding::kUtf8:
    case TextEncoding::kUtf8Bom:
      break;
  }
  return DecodeUtf8(bytes);
}

std::optional<std::vector<std::uint8_t>> EncodeText(std::string_view text, TextEncoding encoding) {
  const auto bytes = AsBytes(text);
  // Checked for every encoding, the UTF-8 ones included, whose bytes are then copied unchanged.
  if (!IsValidUtf8(bytes)) return std::nullopt;
  switch (encoding) {
    case TextEncoding::kUtf16Le:
      return EncodeUtf16(bytes, false);
    case TextEncoding::kUtf16Be:
      return EncodeUtf16(bytes, true);
    case TextEncoding::kCp932:
      return EncodeCp932(text);
    case TextEncoding::kUtf8:
    case TextEncoding::kUtf8Bom:
      break;
  }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool IsValidUtf8(std::span<const std::uint8_t> bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    // ASCII is stepped over here without a call to ReadUtf8, which would accept it too.
    if (bytes[pos] < 0x80) {
      ++pos;
      continue;
    }
    const auto c = ReadUtf8(bytes, pos);
    if (!c) return false;
    pos += c->length;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) { return IsValidUtf8(AsBytes(text)); }

std::string_view Utf8Prefix(std::string_view text, std::size_t maxCodePoints) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const bool startsCodePoint = (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
    // The cut falls where one code point too many begins, so no sequence is split: in "aéb" with a
    // limit of 2, "b" at offset 3 is the third start and the first three bytes are returned.
    if (startsCodePoint && count++ == maxCodePoints) return text.substr(0, pos);
  }
  return text;
}

}  // namespace forms
