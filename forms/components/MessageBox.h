// Modal message boxes with one "OK" button.
#pragma once

#include <functional>
#include <string>

namespace forms {

enum class TMsgDlgType { mtError, mtWarning };

struct MessageBoxRequest {
  TMsgDlgType type;
  std::string title;
  std::string text;
};

// Shows a modal box with the type's icon, the title, the text and one "OK" button, above
// every window of the program, and returns when the user has confirmed it, or when the
// program is asked to end while it is up. Once the program is ending that way, or its display
// is gone, no box is shown: the call returns at once.
void ShowMessageBox(TMsgDlgType type, const std::string& title, const std::string& text);

// Whether a message box is up (a call of ShowMessageBox has not returned yet).
bool MessageBoxShowing();

// Tests may answer message boxes themselves: while a hook is set, ShowMessageBox passes
// the request to it instead of showing a box. Returns the previous hook.
using MessageBoxHook = std::function<void(const MessageBoxRequest&)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace forms
