// The native side of components: one small interface per kind of peer. A backend
// implements them; components own their peers and forward every property change.
#pragma once

#include <memory>
#include <string>

#include "forms/Types.h"

namespace forms {

class TGraphic;
struct TFont;

class IControlPeer {
 public:
  virtual ~IControlPeer() = default;
  virtual void SetBounds(const TRect& bounds) = 0;  // in the parent's client coordinates
  virtual void SetVisible(bool visible) = 0;
  virtual void SetCursor(TCursor cursor) = 0;
  virtual void Invalidate() = 0;
  virtual TPoint ClientToScreen(TPoint point) const = 0;
  // Controls that take input or draw text override these; the others have no use for them.
  virtual void SetEnabled(bool) {}
  virtual void SetFont(const TFont&) {}
  virtual void SetFocus() {}
  // True when this peer is its window's focus widget (focused whenever the window is active).
  virtual bool Focused() const { return false; }
};

class IWindowPeer : public IControlPeer {
 public:
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetColor(TColor color) = 0;
  virtual void SetStayOnTop(bool stayOnTop) = 0;
  virtual void BringToFront() = 0;
  virtual void Repaint() = 0;  // paints now, not at the next idle moment
  // How far the window's frame (title bar, borders) reaches beyond the client area on each
  // side, as far as it is known before the window is shown; all zero when there is none.
  virtual TRect FrameExtents() const = 0;
};

class IImagePeer : public IControlPeer {
 public:
  // The graphic to draw (null: nothing); it stays alive until the next call.
  virtual void SetGraphic(const TGraphic* graphic) = 0;
  virtual void SetStretch(bool stretch) = 0;
  // An unstretched graphic is drawn at its own size times `scale`: a layout's picture on a
  // screen of another pixel density.
  virtual void SetPictureScale(double scale) = 0;
};

}  // namespace forms
