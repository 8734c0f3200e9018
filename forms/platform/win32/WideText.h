// UTF-8 (the library's text) to and from UTF-16 (the Windows API's text).
#pragma once

#include <string>
#include <string_view>

namespace forms::win32 {

// Invalid UTF-8 becomes U+FFFD; so does a lone surrogate on the way back.
std::wstring ToWide(std::string_view text);
std::string FromWide(std::wstring_view text);

// The system's message for an error code (GetLastError, HRESULT), in UTF-8, without the
// trailing line break.
std::string SystemErrorText(unsigned long code);

}  // namespace forms::win32
