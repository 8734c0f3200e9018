// Tests of settings-file text encodings: detection, decoding with replacement, exact encoding.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "forms/TextEncoding.h"

namespace forms {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

// Turns each char into a byte, so '\xEF' becomes 0xEF whether or not char is signed. A plain
// literal passed here ends at its first NUL, as string_view measures it that way; the cases
// holding NULs pass a std::string built with its length.
Bytes B(std::string_view bytes) { return Bytes(bytes.begin(), bytes.end()); }

// Gives the tests readable names to compare and print. A new encoding needs its own case here: two
// unlisted ones would both be "?" and compare as equal in the detection test.
const char* Name(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return "UTF-8";
    case TextEncoding::kUtf8Bom:
      return "UTF-8 BOM";
    case TextEncoding::kUtf16Le:
      return "UTF-16LE";
    case TextEncoding::kUtf16Be:
      return "UTF-16BE";
    case TextEncoding::kCp932:
      return "CP932";
  }
  return "?";
}

// --- Detection: a byte order mark decides; without one, only well-formed UTF-8 is UTF-8.

struct DetectCase {
  const char* what;
  std::string bytes;
  TextEncoding expected;
};

TEST(TextEncodingDetect, PicksEncodingFromMarkOrContents) {
  // UTF-8 is tried before CP932, so empty and pure ASCII input count as UTF-8. The malformed cases
  // each break one rule: C0 AF and E0 80 AF both spell U+002F in too many bytes, ED A0 80 is the
  // surrogate U+D800, and F4 90 80 80 is U+110000. CP932 is the fallback without a check of its
  // own: "a\x80z" gets it although decoding replaces 0x80.
  const DetectCase cases[] = {
      {"empty", "", TextEncoding::kUtf8},
      {"ASCII", "[Window]\r\nColor=0\r\n", TextEncoding::kUtf8},
      {"UTF-8 Japanese", "ImageFile=\xE7\x94\xBB\xE5\x83\x8F", TextEncoding::kUtf8},
      {"UTF-8 four-byte", "\xF0\x9F\x98\x80", TextEncoding::kUtf8},
      {"UTF-8 BOM", "\xEF\xBB\xBF[W]", TextEncoding::kUtf8Bom},
      {"UTF-8 BOM only", "\xEF\xBB\xBF", TextEncoding::kUtf8Bom},
      {"UTF-16LE BOM", std::string("\xFF\xFE[\0", 4), TextEncoding::kUtf16Le},
      {"UTF-16BE BOM", std::string("\xFE\xFF\0[", 4), TextEncoding::kUtf16Be},
      {"CP932 kanji", "\x89\xE6\x91\x9C", TextEncoding::kCp932},
      {"overlong slash", "\xC0\xAF", TextEncoding::kCp932},
      {"overlong three-byte", "\xE0\x80\xAF", TextEncoding::kCp932},
      {"UTF-8 surrogate", "\xED\xA0\x80", TextEncoding::kCp932},
      {"past U+10FFFF", "\xF4\x90\x80\x80", TextEncoding::kCp932},
      {"truncated sequence", "a\xE7\x94", TextEncoding::kCp932},
      {"stray trail byte", "a\x80z", TextEncoding::kCp932},
  };
  for (const auto& c : cases) {
    // One side is made a std::string so that the text is compared; two const char* would be
    // compared as pointers.
    EXPECT_EQ(Name(DetectTextEncoding(B(c.bytes))), std::string(Name(c.expected))) << c.what;
  }
}

// --- Decoding never fails; what is not a character becomes U+FFFD, and lines stay lines.

struct DecodeCase {
  const char* what;
  TextEncoding encoding;
  std::string bytes;
  // UTF-8, with one U+FFFD (three bytes) for each replacement.
  std::string expected;
};

TEST(TextEncodingDecode, DecodesAndReplacesWhatIsNoCharacter) {
  // Bad input must not swallow the character after it: E7 94 LF gives two U+FFFD and keeps the LF,
  // and the CP932 lead 82 before LF gives one and keeps it too. The pair 3D D8 00 DE reads as D83D
  // DE00, that is 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The "lone low" literal is split
  // because \xDC followed by A would be read as one longer hex escape.
  const DecodeCase cases[] = {
      {"UTF-8 kept", TextEncoding::kUtf8, "a\xE7\x94\xBB", "a\xE7\x94\xBB"},
      {"UTF-8 stray bytes", TextEncoding::kUtf8Bom, "a\x80\xFF\r\n", "a\uFFFD\uFFFD\r\n"},
      {"UTF-8 cut before LF", TextEncoding::kUtf8, "\xE7\x94\n", "\uFFFD\uFFFD\n"},
      {"UTF-16LE", TextEncoding::kUtf16Le, std::string("A\0\r\0\n\0", 6), "A\r\n"},
      {"UTF-16BE", TextEncoding::kUtf16Be, std::string("\0A\x75\x3B", 4), "A\u753B"},
      {"UTF-16LE pair", TextEncoding::kUtf16Le, "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"lone high then CR", TextEncoding::kUtf16Le, std::string("\x00\xD8\r\0", 4), "\uFFFD\r"},
      {"lone low", TextEncoding::kUtf16Le,
       std::string("\x00\xDC"
                   "A\0",
                   4),
       "\uFFFDA"},
      {"high at the end", TextEncoding::kUtf16Le, std::string("A\0\x00\xD8", 4), "A\uFFFD"},
      {"odd final byte", TextEncoding::kUtf16Le, std::string("A\0B", 3), "A\uFFFD"},
      {"CP932 kanji", TextEncoding::kCp932, "\x89\xE6\x91\x9C", "\u753B\u50CF"},
      {"CP932 half-width kana", TextEncoding::kCp932, "\xB1", "\uFF71"},
      {"CP932 backslash, tilde", TextEncoding::kCp932, "\\~", "\\~"},
      {"CP932 NUL", TextEncoding::kCp932, std::string("a\0b", 3), std::string("a\0b", 3)},
      {"CP932 lead before LF", TextEncoding::kCp932, "\x82\n\x82\xA0", "\uFFFD\n\u3042"},
      {"CP932 lead at the end", TextEncoding::kCp932, "a\x82", "a\uFFFD"},
      {"CP932 unassigned byte", TextEncoding::kCp932, "\xFFx", "\uFFFDx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeText(B(c.bytes), c.encoding), c.expected) << c.what;
  }
}

TEST(TextEncodingDecode, LongRunOfInvalidCp932IsReplacedByteByByte) {
  // Parentheses matter: 1,048,576 bytes of value 0x80, not a list of two elements.
  const Bytes junk(1 << 20, 0x80);
  const std::string text = DecodeText(junk, TextEncoding::kCp932);
  // Three bytes of U+FFFD for each input byte, 3,145,728 in all, so none was merged or dropped. It
  // must be an ASSERT, since the substr below counts back from the end.
  ASSERT_EQ(text.size(), 3u * junk.size());
  EXPECT_EQ(text.substr(text.size() - 3), "\uFFFD");
}

// --- Encoding is exact or refused.

struct EncodeCase {
  const char* what;
  TextEncoding encoding;
  std::string text;
  // Empty means the text must be refused, which differs from encoding to no bytes.
  std::optional<std::string> expected;
};

TEST(TextEncodingEncode, EncodesExactlyOrRefuses) {
  // Invalid UTF-8 is refused even when the target is UTF-8, where decoding would replace it. The s
  // suffix keeps the NUL inside the UTF-16 pairs, which a plain literal would end at.
  const EncodeCase cases[] = {
      {"UTF-8", TextEncoding::kUtf8, "a\u753B", "a\u753B"},
      {"UTF-8 BOM adds no mark", TextEncoding::kUtf8Bom, "a", "a"},
      {"UTF-16LE", TextEncoding::kUtf16Le, "A\r\n", std::string("A\0\r\0\n\0", 6)},
      {"UTF-16LE pair", TextEncoding::kUtf16Le, "\xF0\x9F\x98\x80", "\x3D\xD8\x00\xDE"s},
      {"UTF-16BE pair", TextEncoding::kUtf16Be, "\xF0\x9F\x98\x80", "\xD8\x3D\xDE\x00"s},
      {"CP932 kanji", TextEncoding::kCp932, "\u753B\u50CF", "\x89\xE6\x91\x9C"},
      {"CP932 full-width tilde", TextEncoding::kCp932, "\uFF5E", "\x81\x60"},
      {"CP932 emoji", TextEncoding::kCp932, "a\xF0\x9F\x98\x80", std::nullopt},
      {"CP932 accented Latin", TextEncoding::kCp932, "\u00E9", std::nullopt},
      // Some converters map WAVE DASH to the full-width tilde's bytes: not the same text.
      {"CP932 wave dash", TextEncoding::kCp932, "\u301C", std::nullopt},
      {"invalid UTF-8 to UTF-8", TextEncoding::kUtf8, "a\xFF", std::nullopt},
      {"invalid UTF-8 to UTF-16", TextEncoding::kUtf16Le, "\xED\xA0\x80", std::nullopt},
      {"invalid UTF-8 to CP932", TextEncoding::kCp932, "\x89\xE6", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto bytes = EncodeText(c.text, c.encoding);
    // Tested first because an empty `expected` must not be dereferenced.
    if (!c.expected) {
      EXPECT_FALSE(bytes.has_value()) << c.what;
    } else {
      // Compares the optional itself, so an unexpected refusal fails here without being
      // dereferenced.
      EXPECT_EQ(bytes, B(*c.expected)) << c.what;
    }
  }
}

TEST(TextEncodingEncode, RoundTripsThroughEveryEncoding) {
  // Holds only characters CP932 has, or that encoding would refuse it. CR LF, a lone LF and a lone
  // CR at the end must each come back unchanged.
  const std::string text = "[Window]\r\nImageFile=C:\\\u753B\u50CF\\\uFF71.jpg\n;\u3042\r";
  for (const auto encoding : {TextEncoding::kUtf8, TextEncoding::kUtf8Bom, TextEncoding::kUtf16Le,
                              TextEncoding::kUtf16Be, TextEncoding::kCp932}) {
    const auto bytes = EncodeText(text, encoding);
    ASSERT_TRUE(bytes.has_value()) << Name(encoding);
    EXPECT_EQ(DecodeText(*bytes, encoding), text) << Name(encoding);
  }
}

TEST(TextEncodingMarks, MarkAndCodeUnitMatchEachEncoding) {
  // begin() and end() come from separate calls, so ByteOrderMark must refer to the same lasting
  // bytes each time; a container returned by value would give iterators that don't belong
  // together.
  EXPECT_EQ(B("\xEF\xBB\xBF"), Bytes(ByteOrderMark(TextEncoding::kUtf8Bom).begin(),
                                     ByteOrderMark(TextEncoding::kUtf8Bom).end()));
  EXPECT_EQ(B("\xFF\xFE"), Bytes(ByteOrderMark(TextEncoding::kUtf16Le).begin(),
                                 ByteOrderMark(TextEncoding::kUtf16Le).end()));
  EXPECT_EQ(B("\xFE\xFF"), Bytes(ByteOrderMark(TextEncoding::kUtf16Be).begin(),
                                 ByteOrderMark(TextEncoding::kUtf16Be).end()));
  EXPECT_TRUE(ByteOrderMark(TextEncoding::kUtf8).empty());
  EXPECT_TRUE(ByteOrderMark(TextEncoding::kCp932).empty());
  // The size of a unit, not of a character: a surrogate pair takes two units, four bytes.
  EXPECT_EQ(CodeUnitSize(TextEncoding::kUtf16Le), 2u);
  EXPECT_EQ(CodeUnitSize(TextEncoding::kCp932), 1u);
}

// --- Cutting to a number of characters never splits a character.

TEST(TextEncodingPrefix, CutsAtCodePoints) {
  const struct {
    std::string text;
    // Counted in code points, not bytes: 2 of "a", U+1F600, "b" keeps 1 + 4 = 5 bytes. A count
    // past the end keeps the whole text.
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {"", 5, ""},
      {"\u753B\u50CF", 1, "\u753B"},
      {"a\xF0\x9F\x98\x80"
       "b",
       2, "a\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Prefix(c.text, c.max), c.expected) << c.text << " / " << c.max;
  }
}

}  // namespace
}  // namespace forms
