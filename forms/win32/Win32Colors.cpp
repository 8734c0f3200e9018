// Colours on Windows: system colours come from the system's own table.
#include "forms/components/Backend.h"
#include "forms/win32/Win32Backend.h"

namespace forms {

TColor backend::ResolveColor(TColor color) {
  if (!IsSystemColor(color)) return color;
  const int index = color & 0xFF;
  // COLORREF is 0x00BBGGRR, the library's own layout.
  return static_cast<TColor>(::GetSysColor(index) & 0xFFFFFF);
}

namespace win32 {

COLORREF ToColorRef(TColor color) { return static_cast<COLORREF>(backend::ResolveColor(color)); }

TShiftState CurrentShiftState() {
  const auto down = [](int key) { return (::GetKeyState(key) & 0x8000) != 0; };
  return {down(VK_SHIFT), down(VK_MENU), down(VK_CONTROL)};
}

FontHandle CreateControlFont(const TFont& font) {
  // The system's numbers for the Shift-JIS and default character sets.
  const BYTE charset = font.charset == TFontCharset::SHIFTJIS_CHARSET ? 128 : 1;
  const int height = font.height != 0 ? font.height : -12;
  return FontHandle(::CreateFontW(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic,
                                  font.underline, FALSE, charset, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                  ToWide(font.name).c_str()));
}

}  // namespace win32
}  // namespace forms
