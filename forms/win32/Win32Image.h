// The image peer on Windows: a child window that paints its graphic from a cached rendering.
#pragma once

#include "forms/components/Image.h"
#include "forms/components/Peers.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Canvas.h"

namespace forms::win32 {

class Win32ImagePeer : public IImagePeer, public MessageTarget {
 public:
  Win32ImagePeer(TImage& image, HWND parent);

  void SetBounds(const TRect& bounds) override;
  void SetVisible(bool visible) override;
  void SetCursor(TCursor cursor) override;
  void Invalidate() override;
  TPoint ClientToScreen(TPoint point) const override;
  void SetGraphic(const TGraphic* graphic) override;
  void SetStretch(bool stretch) override;
  void SetPictureScale(double scale) override;

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  TCursor Cursor() const override { return cursor_; }

 private:
  // True when the graphic paints every pixel opaquely: an opaque raster stretched over the
  // window. Its rendering then does not depend on what lies behind.
  bool CoversItself() const;
  // The size an unstretched graphic is drawn at.
  SIZE PictureSize() const;
  SIZE WantedSize() const;
  void EnsureCache();
  void RenderCache(SIZE size, COLORREF background);
  void Paint();
  void PointerMoved();

  TImage& image_;
  const TGraphic* graphic_ = nullptr;
  bool stretch_ = false;
  double pictureScale_ = 1.0;
  TCursor cursor_ = crDefault;
  bool pointerInside_ = false;
  // The graphic drawn once at the window's size over the parent's colour; painting copies it.
  DibSection cache_;
  SIZE cacheSize_{};
  COLORREF cacheBackground_ = 0;
  bool cacheValid_ = false;
};

}  // namespace forms::win32
