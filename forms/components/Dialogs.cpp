// TOpenPictureDialog: the system's file-open dialog for pictures, with a preview.
#include "forms/components/Dialogs.h"

#include <vector>

#include "forms/components/Backend.h"
#include "forms/graphics/PictureFormats.h"

namespace forms {
namespace {
// Execute gets its answer from one replaceable hook while that is set, else from the backend's
// dialog with a filter built from the registered formats; a cancel leaves the stored file name as
// it was.
OpenPictureHook& Hook() {
  static OpenPictureHook hook;
  return hook;
}
}  // namespace

std::vector<FileFilter> TOpenPictureDialog::PictureFilter() {
  const auto formats = RegisteredPictureFormats();
  std::vector<FileFilter> filter;
  FileFilter all{"All", ""};
  for (auto format = formats.rbegin(); format != formats.rend(); ++format) {
    const std::string pattern = "*." + format->extension;
    // The separator is added only after a first pattern: with jpg, then bmp registered, the
    // backward walk gives "*.bmp;*.jpg".
    all.patterns += (all.patterns.empty() ? "" : ";") + pattern;
    filter.push_back({format->description, pattern});
  }
  filter.insert(filter.begin(), all);
  return filter;
}

bool TOpenPictureDialog::Execute() {
  const std::optional<std::string> chosen =
      Hook() ? Hook()(fileName_) : backend::ExecuteOpenPictureDialog(fileName_, PictureFilter());
  if (!chosen) return false;
  fileName_ = *chosen;
  return true;
}

OpenPictureHook SetOpenPictureHook(OpenPictureHook hook) {
  OpenPictureHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

}  // namespace forms
