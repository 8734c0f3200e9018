// TFont's layout properties.
#include "forms/components/Font.h"

#include "forms/components/Layout.h"

namespace forms {

// Sets the one group of font fields a property name stands for and returns false for other names,
// so that the caller can go on looking.
bool SetFontProperty(TFont& font, std::string_view name, const LayoutValue& value) {
  if (name == "Font.Name") {
    font.name = value.AsString();
  } else if (name == "Font.Height") {
    font.height = value.AsInteger();
  } else if (name == "Font.Color") {
    font.color = value.AsColor();
  } else if (name == "Font.Charset") {
    font.charset = LayoutEnum<TFontCharset>(
        value, {{"DEFAULT_CHARSET", TFontCharset::DEFAULT_CHARSET},
                {"SHIFTJIS_CHARSET", TFontCharset::SHIFTJIS_CHARSET}});
  } else if (name == "Font.Style") {
    // The set replaces the whole style instead of adding to it: a bold font given [fsItalic] ends
    // up italic only, and an empty set clears all three flags.
    font.bold = font.italic = font.underline = false;
    for (const auto& style : value.AsSet()) {
      if (style == "fsBold") {
        font.bold = true;
      } else if (style == "fsItalic") {
        font.italic = true;
      } else if (style == "fsUnderline") {
        font.underline = true;
      } else {
        ThrowLayoutError(value, "unknown font style " + style);
      }
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace forms
