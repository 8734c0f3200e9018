// The image peer on Windows: a child window that paints its graphic from a cached rendering.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "forms/components/Image.h"
#include "forms/components/Peers.h"
#include "forms/graphics/GraphicRendering.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Canvas.h"

namespace forms::win32 {

class Win32ImagePeer : public IImagePeer, public MessageTarget {
 public:
  Win32ImagePeer(TImage& image, HWND parent);
  ~Win32ImagePeer() override;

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
  // One rendering of the graphic at one size, into a DIB section, over the parent's colour
  // where the graphic does not cover itself.
  struct RenderJob : GraphicRendering {
    using GraphicRendering::GraphicRendering;
    DibSection dib;
    SIZE size{};
    SIZE drawn{};  // the graphic's size in it
    COLORREF background = 0;
    bool covers = false;

   protected:
    void Draw(const TGraphic& graphic, const std::atomic<bool>& cancelled) override;
  };

  // Starts the rendering the window's size and colour ask for, unless it is there or under way.
  void EnsureCache();
  void StartRendering(SIZE size, COLORREF background);
  // Gives the running rendering up and waits for its thread.
  void CancelRendering();
  void Adopt();
  void Paint();
  void PointerMoved();
  void PointerLeft();

  TImage& image_;
  const TGraphic* graphic_ = nullptr;
  bool stretch_ = false;
  double pictureScale_ = 1.0;
  TCursor cursor_ = crDefault;
  bool pointerInside_ = false;
  bool trackingLeave_ = false;
  // The graphic drawn once at the window's size over the parent's colour; painting copies it.
  DibSection cache_;
  SIZE cacheSize_{};
  COLORREF cacheBackground_ = 0;
  bool cacheValid_ = false;
  std::shared_ptr<RenderJob> job_;
  std::thread worker_;
};

}  // namespace forms::win32
