// Basic value types of the form library: colours, cursors, geometry, enumerations, events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace forms {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// 0x00BBGGRR for a fixed colour; 0x800000nn for the system colour with index nn, resolved by
// the backend when the colour is shown.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008);

inline constexpr bool IsSystemColor(TColor color) { return (color & 0xFF000000) == 0x80000000; }
inline constexpr TColor RGBColor(int red, int green, int blue) {
  return static_cast<TColor>((blue << 16) | (green << 8) | red);
}
inline constexpr int RedOf(TColor color) { return color & 0xFF; }
inline constexpr int GreenOf(TColor color) { return (color >> 8) & 0xFF; }
inline constexpr int BlueOf(TColor color) { return (color >> 16) & 0xFF; }

// Pointer shapes.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;

struct TPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Modifier keys held during a key or pointer event.
struct TShiftState {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  friend bool operator==(const TShiftState&, const TShiftState&) = default;
};

// Virtual-key codes, the same numbers on every platform.
using Word = std::uint16_t;
inline constexpr Word VK_SHIFT = 16;
inline constexpr Word VK_CONTROL = 17;
inline constexpr Word VK_MENU = 18;
inline constexpr Word VK_RETURN = 13;
inline constexpr Word VK_ESCAPE = 27;
inline constexpr Word VK_TAB = 9;
inline constexpr Word VK_F10 = 0x79;
inline constexpr Word VK_APPS = 0x5D;

// Event handler signatures.
using TNotifyEvent = std::function<void(TObject* sender)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TKeyEvent = std::function<void(TObject* sender, Word& key, TShiftState shift)>;

}  // namespace forms
