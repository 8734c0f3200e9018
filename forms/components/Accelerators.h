// Access keys in captions: "&Open" shows "Open" and Alt+O acts on the control; "&&" is a
// plain "&".
#pragma once

#include <string>
#include <string_view>

#include "forms/Types.h"

namespace forms {

// The caption as shown, the access-key marks taken out.
std::string StripAccelerators(std::string_view caption);
// The virtual-key code of the caption's access key (an ASCII letter or digit), or 0.
Word AcceleratorKey(std::string_view caption);

}  // namespace forms
