// Access keys in captions.
#include "forms/components/Accelerators.h"

#include <cctype>

namespace forms {

// Both functions read a caption from left to right and take "&&" as a pair, so its second "&"
// never marks the character after it.
std::string StripAccelerators(std::string_view caption) {
  std::string shown;
  shown.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;  // "&x" shows x, "&&" shows &
    shown += caption[i];
  }
  return shown;
}

Word AcceleratorKey(std::string_view caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    const auto next = static_cast<unsigned char>(caption[i + 1]);
    if (next == '&') {
      ++i;
      continue;
    }
    if (next < 0x80 && std::isalnum(next)) return static_cast<Word>(std::toupper(next));
    // The first single "&" decides: "&-&A" gives 0 although a letter is marked later.
    return 0;
  }
  return 0;
}

}  // namespace forms
