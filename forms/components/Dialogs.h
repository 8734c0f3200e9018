// TOpenPictureDialog: the system's file-open dialog for pictures, with a preview.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "forms/components/Component.h"

namespace forms {

// One entry of a file dialog's filter: a label and its patterns ("*.jpg;*.jpeg").
struct FileFilter {
  std::string label;
  std::string patterns;
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

class TOpenPictureDialog : public TComponent {
 public:
  // All registered picture formats first, then one entry per extension from the last
  // registered format to the first.
  static std::vector<FileFilter> PictureFilter();

  // The last file the user confirmed in this run; empty at first.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

  // Shows the dialog modally, starting at FileName. True when the user confirmed a file,
  // which then is FileName.
  bool Execute();

 private:
  std::string fileName_;
};

// Tests may answer the dialog themselves: while a hook is set, Execute passes the start
// file to it; a returned path counts as confirmed, nothing as cancelled.
using OpenPictureHook = std::function<std::optional<std::string>(const std::string& start)>;
OpenPictureHook SetOpenPictureHook(OpenPictureHook hook);

}  // namespace forms
