// UTF-8 and UTF-16 conversion through the system's own converters.
#include "forms/platform/win32/WideText.h"

#include <windows.h>

#include <climits>
#include <cstdio>

namespace forms::win32 {

// Each conversion calls the converter twice, first to measure and then to fill. Malformed UTF-8
// becomes U+FFFD instead of failing, and text longer than INT_MAX comes back empty because the
// converter counts in int.
std::wstring ToWide(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), wide);
  return out;
}

std::string FromWide(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  // The explicit length keeps a terminator out of the count: L"é" measures 2 bytes.
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // The system stores its own allocation in `buffer`, hence the cast. Without IGNORE_INSERTS, a
  // message containing %1 would look for arguments that are not passed.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
  // The text was copied above, so the system's allocation can go.
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  if (text.empty()) {
    char number[32];
    // Code 5 with no message text gives "error 0x00000005".
    std::snprintf(number, sizeof number, "error 0x%08lX", code);
    return number;
  }
  return FromWide(text);
}

}  // namespace forms::win32
