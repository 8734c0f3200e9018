// Modal message boxes with one "OK" button.
#include "forms/components/MessageBox.h"

#include "forms/components/Backend.h"

namespace forms {
namespace {
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}
}  // namespace

void ShowMessageBox(TMsgDlgType type, const std::string& title, const std::string& text) {
  if (Hook()) {
    Hook()({type, title, text});
    return;
  }
  backend::ShowMessageBox(type == TMsgDlgType::mtError ? backend::MessageBoxIcon::Error
                                                       : backend::MessageBoxIcon::Warning,
                          title, text);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  MessageBoxHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

}  // namespace forms
