// Path helpers with the system's rules.
#pragma once

#include <string>
#include <string_view>

namespace forms {

// The extension of a file name: the text from the last "." to the end, dot included,
// provided no path separator ("\", "/") or drive colon follows that dot; otherwise empty.
std::string ExtractFileExt(std::string_view fileName);

// The folder part of a path, trailing separator kept ("/a/b/c.exe" -> "/a/b/").
std::string ExtractFilePath(std::string_view fileName);

// ASCII lower case; other bytes (UTF-8 sequences) are kept.
std::string AsciiLowerCase(std::string_view text);

}  // namespace forms
