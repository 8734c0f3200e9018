// Path helpers with the system's rules.
#include "forms/SysUtils.h"

namespace forms {

// Cuts file names at their last separator and folds ASCII letter case, all on single ASCII bytes,
// so UTF-8 sequences in a name stay whole.
std::string ExtractFileExt(std::string_view fileName) {
  const auto cut = fileName.find_last_of(".\\/:");
  // Dots and separators are searched together: in "a.b/c" the slash comes last, so the result is
  // empty.
  if (cut == std::string_view::npos || fileName[cut] != '.') return {};
  return std::string(fileName.substr(cut));
}

std::string ExtractFilePath(std::string_view fileName) {
  const auto cut = fileName.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {};
  return std::string(fileName.substr(0, cut + 1));
}

std::string AsciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace forms
