// Typing text through XTest, the way a user types a file name into a field.
#pragma once

#include <string_view>

#include "support/XConnection.h"

namespace forms::e2e {

// Types printable ASCII `text` into the focused window, holding Shift for the characters
// that need it on the server's keymap. Throws for characters the keymap cannot produce.
void TypeText(const XConnection& x, std::string_view text);

}  // namespace forms::e2e
