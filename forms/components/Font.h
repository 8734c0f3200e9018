// TFont: the font a form or control draws its text with.
#pragma once

#include <string>

#include "forms/Types.h"

namespace forms {

enum class TFontCharset { DEFAULT_CHARSET, SHIFTJIS_CHARSET };

struct TFont {
  std::string name = "Tahoma";
  int height = -11;  // negative: character height in pixels, as the layouts give it
  TFontCharset charset = TFontCharset::DEFAULT_CHARSET;
  TColor color = clWindowText;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

}  // namespace forms

#include <string_view>

namespace forms {
class LayoutValue;
// Applies a "Font.*" layout property; false when the name is no font property.
bool SetFontProperty(TFont& font, std::string_view name, const LayoutValue& value);
}  // namespace forms
