// Text of metafile records: CP932, Windows-1252 and UTF-16LE to UTF-8.
#include "forms/graphics/metafile/AnsiText.h"

#include "forms/Exceptions.h"
#include "forms/TextEncoding.h"

namespace forms::metafile {
namespace {

// Turns the text bytes of metafile records into UTF-8. DecodeAnsi trims trailing NULs, passes pure
// ASCII through, and otherwise tries CP932 when the charset allows it before falling back to
// Windows-1252; DecodeUtf16Le trims in two-byte units and leaves the conversion to DecodeText.
constexpr std::uint8_t kShiftJisCharset = 128;
constexpr std::uint8_t kDefaultCharset = 1;

// Windows-1252 at 0x80..0x9F; the rest of the code page is Latin-1. Unassigned bytes
// become U+FFFD.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

std::string DecodeCp1252(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    // Only 0x80 to 0x9F go through the table, so 0x80 becomes U+20AC; other bytes equal their code
    // point.
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
  }
  return out;
}

// Drops whole units only: with unit 2, 41 00 00 00 becomes 41 00, keeping the zero high byte of
// the letter A.
std::span<const std::uint8_t> WithoutTrailingNuls(std::span<const std::uint8_t> bytes,
                                                  std::size_t unit) {
  while (bytes.size() >= unit) {
    bool zero = true;
    for (std::size_t i = bytes.size() - unit; i < bytes.size(); ++i) zero = zero && !bytes[i];
    if (!zero) break;
    bytes = bytes.first(bytes.size() - unit);
  }
  return bytes;
}

}  // namespace

std::string DecodeAnsi(std::span<const std::uint8_t> bytes, std::uint8_t charset) {
  bytes = WithoutTrailingNuls(bytes, 1);
  bool ascii = true;
  for (std::uint8_t b : bytes) ascii = ascii && b < 0x80;
  if (ascii) return std::string(bytes.begin(), bytes.end());
  if (charset == kShiftJisCharset || charset == kDefaultCharset) {
    try {
      std::string text = Cp932ToUtf8(bytes);
      // The literal is U+FFFD in UTF-8. Under the default charset it means the bytes did not fit
      // CP932, so Windows-1252 is used; an explicit Shift-JIS charset keeps the text, replacements
      // included.
      if (charset == kShiftJisCharset || text.find("\xEF\xBF\xBD") == std::string::npos) {
        return text;
      }
    } catch (const Exception&) {
      // A platform without CP932 shows the bytes as Windows-1252.
    }
  }
  return DecodeCp1252(bytes);
}

std::string DecodeUtf16Le(std::span<const std::uint8_t> bytes) {
  // An odd last byte is cut first, 5 bytes becoming 4, so that trimming from the end stays aligned
  // to code units.
  bytes = WithoutTrailingNuls(bytes.first(bytes.size() & ~std::size_t{1}), 2);
  return DecodeText(bytes, TextEncoding::kUtf16Le);
}

}  // namespace forms::metafile
