// Modal message boxes with one "OK" button.
#include "forms/components/MessageBox.h"

#include "forms/components/Application.h"
#include "forms/components/Backend.h"

namespace forms {
namespace {
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

// A count rather than a flag, because calls can nest: with two boxes up, closing the inner one
// leaves 1, and MessageBoxShowing stays true.
int boxesShowing = 0;

// The destructor lowers the count on every way out, including an exception from the hook. A copy
// would lower it twice for one increment.
struct Showing {
  Showing() { ++boxesShowing; }
  ~Showing() { --boxesShowing; }
  Showing(const Showing&) = delete;
  Showing& operator=(const Showing&) = delete;
};
}  // namespace

void ShowMessageBox(TMsgDlgType type, const std::string& title, const std::string& text) {
  // Tested before counting, so a suppressed box reaches neither the hook nor MessageBoxShowing.
  if (Application && Application->ShowsNoMoreBoxes()) return;
  const Showing showing;
  if (Hook()) {
    Hook()({type, title, text});
    return;
  }
  backend::ShowMessageBox(type == TMsgDlgType::mtError ? backend::MessageBoxIcon::Error
                                                       : backend::MessageBoxIcon::Warning,
                          title, text);
}

bool MessageBoxShowing() { return boxesShowing > 0; }

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  MessageBoxHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

}  // namespace forms
