// Fuzz target: the extension of a picture path and the format registered for it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzChecks.h"
#include "forms/SysUtils.h"
#include "forms/graphics/PictureFormats.h"

namespace {

using forms::fuzz::Expect;

// An empty extension is a valid answer for a path without one, and front() needs at least one
// character.
void CheckExtension(std::string_view path, const std::string& ext) {
  if (ext.empty()) return;
  Expect(ext.front() == '.', "an extension starts with its dot");
  Expect(path.ends_with(ext), "an extension is the end of the path");
  // Both searches start at 1 to pass over the leading dot; for a lone "." they start at the end
  // and find nothing.
  Expect(ext.find_first_of("\\/:", 1) == std::string::npos && ext.find('.', 1) == std::string::npos,
         "an extension holds no separator and no second dot");
}

void CheckFormat(std::string_view extension) {
  const forms::PictureFormat* format = forms::FindPictureFormat(extension);
  if (!format) return;
  // Lookup may be given the dot or not, so ".JPG" and "JPG" must both lead to a format stored as
  // "jpg".
  if (extension.starts_with('.')) extension.remove_prefix(1);
  Expect(format->extension == forms::AsciiLowerCase(extension),
         "a format is found only for its own extension");
  Expect(static_cast<bool>(format->create), "a registered format can create its graphic");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::string ext = forms::ExtractFileExt(path);
  CheckExtension(path, ext);
  CheckFormat(ext);
  // The whole path is looked up as well, so the registry also meets arbitrary bytes that
  // ExtractFileExt never shaped.
  CheckFormat(path);
  return 0;
}
