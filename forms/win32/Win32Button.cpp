// The button peer on Windows: a push button that can show an image centred within margins.
#include <cstring>

#include "forms/components/Button.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Canvas.h"
#include "forms/win32/Win32ControlPeer.h"

namespace forms {
namespace win32 {
namespace {

// Image lists are not GDI objects: they need ImageList_Destroy, so GdiHandle cannot own them.
struct ImageListDeleter {
  void operator()(HIMAGELIST list) const { ::ImageList_Destroy(list); }
};
using ImageListHandle = std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, ImageListDeleter>;

// A one-image list holding a copy of the raster, alpha included.
ImageListHandle MakeImageList(const Raster& raster) {
  ImageListHandle list(::ImageList_Create(raster.width, raster.height, ILC_COLOR32, 1, 0));
  if (!list) return nullptr;
  DibSection image = CreateDibSection(raster.width, raster.height);
  // Both sides hold 32-bit pixels with no padding between rows, so one copy does: 16 by 16 pixels
  // take 1024 bytes.
  std::memcpy(image.pixels, raster.pixels.data(), raster.pixels.size() * 4);
  if (!raster.hasAlpha) {
    // Sets the alpha byte to opaque: 0x00336699 becomes 0xFF336699.
    for (std::size_t i = 0; i < raster.pixels.size(); ++i) image.pixels[i] |= 0xFF000000;
  }
  ::ImageList_Add(list.get(), image.bitmap.get(), nullptr);
  return list;
}

// The system control does the drawing; the peer passes it text, style and image, and gets clicks
// back through OnReflected. The control only borrows the image list, so the peer keeps it alive in
// `images_`.
class Win32ButtonPeer : public Win32ControlPeer<IButtonPeer> {
 public:
  Win32ButtonPeer(TButton& button, HWND parent)
      : Win32ControlPeer(WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0, parent), button_(button) {}

  ~Win32ButtonPeer() override {
    // This body runs before `images_` is freed and before the base class lets the window go, so
    // the control drops the list while it still exists. The handle is null if the window was
    // destroyed first, with its parent.
    if (Handle()) {
      BUTTON_IMAGELIST none{};
      none.himl = nullptr;
      ::SendMessageW(Handle(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&none));
    }
  }

  void SetText(const std::string& text) override {
    ::SetWindowTextW(Handle(), PlainMnemonicText(text).c_str());
  }

  // The look only: Enter is the form's business (its Default button).
  void SetDefault(bool isDefault) override {
    ::SendMessageW(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }

  void SetImage(const Raster* image, const TMargins& margins) override {
    // A null or empty image leaves the list null, which takes the current image off the button.
    ImageListHandle list = image && !image->Empty() ? MakeImageList(*image) : nullptr;
    BUTTON_IMAGELIST shown{};
    shown.himl = list.get();
    shown.margin = {margins.left, margins.top, margins.right, margins.bottom};
    shown.uAlign = BUTTON_IMAGELIST_ALIGN_CENTER;
    ::SendMessageW(Handle(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&shown));
    images_ = std::move(list);  // the button no longer uses the old list
    ::InvalidateRect(Handle(), nullptr, TRUE);
  }

  LRESULT OnReflected(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      handled = true;
      // A click while notifications are muted still counts as handled, but the component does not
      // hear of it.
      if (!NotificationsMuted()) button_.HandleClick();
      return 0;
    }
    return Win32ControlPeer::OnReflected(message, wParam, lParam, handled);
  }

 private:
  // Held by reference, so the component must outlive its peer.
  TButton& button_;
  ImageListHandle images_;
};

}  // namespace
}  // namespace win32

std::unique_ptr<IButtonPeer> backend::CreateButtonPeer(TButton& button, IControlPeer& parent) {
  return std::make_unique<win32::Win32ButtonPeer>(button, win32::ContainerHandle(parent));
}

}  // namespace forms
