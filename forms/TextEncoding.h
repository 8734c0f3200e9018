// Text encodings of settings files: detection, decoding to UTF-8 and encoding back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// The encodings a settings file can be found in. Files without a byte order mark are UTF-8
// when their bytes are valid UTF-8, and otherwise taken as the Japanese Windows code page
// (CP932, a Shift-JIS superset), which is what older Windows tools wrote.
enum class TextEncoding {
  kUtf8,     // no byte order mark
  kUtf8Bom,  // EF BB BF
  kUtf16Le,  // FF FE
  kUtf16Be,  // FE FF
  kCp932,    // no byte order mark, not valid UTF-8
};

// Picks the encoding of a file's bytes from its byte order mark or, lacking one, its contents.
TextEncoding DetectTextEncoding(std::span<const std::uint8_t> bytes);

// The byte order mark that opens a file in `encoding`; empty for UTF-8 and CP932.
std::span<const std::uint8_t> ByteOrderMark(TextEncoding encoding);

// Bytes per code unit: 2 for UTF-16, 1 otherwise. Line breaks are whole code units.
std::size_t CodeUnitSize(TextEncoding encoding);

// Decodes `bytes` (without byte order mark) to UTF-8. Never fails: a byte or code unit that
// does not form a character (a lone surrogate, a stray trail byte, an odd final byte of
// UTF-16) becomes U+FFFD. Each CR and LF maps to itself and nothing else maps to CR or LF, so
// the decoded text has the same lines as the bytes.
std::string DecodeText(std::span<const std::uint8_t> bytes, TextEncoding encoding);

// Encodes UTF-8 `text` (without byte order mark). std::nullopt when `text` is not valid UTF-8
// or holds a character that `encoding` cannot represent exactly (some CP932 conversions map
// characters they cannot hold to look-alikes; those count as not representable).
std::optional<std::vector<std::uint8_t>> EncodeText(std::string_view text, TextEncoding encoding);

// Whether `bytes` are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t c);

bool IsValidUtf8(std::span<const std::uint8_t> bytes);
bool IsValidUtf8(std::string_view text);

// The longest prefix of valid UTF-8 `text` that holds at most `maxCodePoints` code points.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxCodePoints);

// The platform's CP932 conversion (forms/platform/posix/CodePage932.cpp, a Windows twin on
// code page 932). Cp932ToUtf8 never fails on data: a byte that does not begin a valid CP932
// character becomes U+FFFD and decoding resumes at the next byte. Utf8ToCp932 gives
// std::nullopt when a character has no CP932 form. Both throw forms::Exception when the
// platform lacks CP932.
std::string Cp932ToUtf8(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> Utf8ToCp932(std::string_view text);

}  // namespace forms
