// CP932 (Japanese Windows code page) conversion with the C library's iconv.
#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "forms/Exceptions.h"
#include "forms/TextEncoding.h"

namespace forms {
namespace {

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// Owns one iconv conversion state.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(::iconv_open(to, from)) {
    if (handle_ == kInvalid) {
      throw Exception(std::string("no conversion from ") + from + " to " + to + ": " +
                      std::strerror(errno));
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() { ::iconv_close(handle_); }

  // Converts as much of `in` as it can, appending to `out`, and moves `in` past what was
  // converted. Returns 0 when everything was converted, else errno (EILSEQ for an invalid or
  // unconvertible sequence, EINVAL for an incomplete one at the end). Output goes through a
  // fixed chunk so that a call costs what it converts, not what is left.
  template <typename Out>
  int Convert(std::string_view& in, Out& out) {
    std::array<char, 4096> chunk;
    for (;;) {
      char* inPtr = const_cast<char*>(in.data());  // iconv's signature lacks const
      std::size_t inLeft = in.size();
      char* outPtr = chunk.data();
      std::size_t outLeft = chunk.size();
      const std::size_t result = ::iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
      out.insert(out.end(), chunk.data(), outPtr);
      in.remove_prefix(in.size() - inLeft);
      if (error != E2BIG) return error;
    }
  }

  void Reset() { ::iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

 private:
  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);
  iconv_t handle_;
};

}  // namespace

std::string Cp932ToUtf8(std::span<const std::uint8_t> bytes) {
  Converter converter("UTF-8", "CP932");
  std::string_view in(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string out;
  while (converter.Convert(in, out) != 0 && !in.empty()) {
    // Not a CP932 character: mark it and resume at the next byte, so that a stray lead byte
    // before CR or LF never swallows the line break.
    out += kUtf8Replacement;
    in.remove_prefix(1);
    converter.Reset();
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> Utf8ToCp932(std::string_view text) {
  Converter converter("CP932", "UTF-8");
  std::vector<std::uint8_t> out;
  if (converter.Convert(text, out) != 0) return std::nullopt;
  return out;
}

}  // namespace forms
