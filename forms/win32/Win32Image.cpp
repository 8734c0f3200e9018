// The image peer on Windows: a child window that paints its graphic from a cached rendering,
// so that a repaint never decodes or scales the picture again.
#include "forms/win32/Win32Image.h"

#include <cmath>

#include "forms/Exceptions.h"
#include "forms/components/Backend.h"
#include "forms/win32/Win32Form.h"

namespace forms {
namespace win32 {

Win32ImagePeer::Win32ImagePeer(TImage& image, HWND parent) : image_(image) {
  CreateHandle(0, nullptr, WS_CHILD | WS_CLIPSIBLINGS, parent);
}

void Win32ImagePeer::SetBounds(const TRect& bounds) {
  ::MoveWindow(Handle(), bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
}

void Win32ImagePeer::SetVisible(bool visible) {
  ::ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
}

void Win32ImagePeer::SetCursor(TCursor cursor) { cursor_ = cursor; }

void Win32ImagePeer::Invalidate() { ::InvalidateRect(Handle(), nullptr, FALSE); }

TPoint Win32ImagePeer::ClientToScreen(TPoint point) const {
  POINT screen{point.x, point.y};
  ::ClientToScreen(Handle(), &screen);
  return {screen.x, screen.y};
}

void Win32ImagePeer::SetGraphic(const TGraphic* graphic) {
  CancelRendering();
  graphic_ = graphic;
  cacheValid_ = false;
  Invalidate();
}

void Win32ImagePeer::SetStretch(bool stretch) {
  CancelRendering();
  stretch_ = stretch;
  cacheValid_ = false;
  Invalidate();
}

void Win32ImagePeer::SetPictureScale(double scale) {
  pictureScale_ = scale;
  cacheValid_ = false;
  Invalidate();
}

bool Win32ImagePeer::CoversItself() const { return TImage::CoversItself(graphic_, stretch_); }

SIZE Win32ImagePeer::WantedSize() const {
  RECT client{};
  ::GetClientRect(Handle(), &client);
  if (stretch_) return {client.right, client.bottom};
  // Unstretched, the graphic keeps its own size; the window clips what lies beyond.
  const SIZE picture = PictureSize();
  return {std::min<LONG>(picture.cx, client.right), std::min<LONG>(picture.cy, client.bottom)};
}

SIZE Win32ImagePeer::PictureSize() const {
  return {std::lround(graphic_->Width() * pictureScale_),
          std::lround(graphic_->Height() * pictureScale_)};
}

namespace {

// Posted by a rendering's thread to its window when it is done.
constexpr UINT kRenderingDone = WM_APP + 16;

}  // namespace

Win32ImagePeer::~Win32ImagePeer() { CancelRendering(); }

void Win32ImagePeer::EnsureCache() {
  const SIZE size = WantedSize();
  const COLORREF background = ParentBackgroundColor(Handle());
  const bool sameBackground = CoversItself() || background == cacheBackground_;
  if (cacheValid_ && size.cx == cacheSize_.cx && size.cy == cacheSize_.cy && sameBackground) {
    return;
  }
  if (job_ && job_->size.cx == size.cx && job_->size.cy == size.cy &&
      (job_->covers || job_->background == background)) {
    return;  // under way
  }
  StartRendering(size, background);
}

void Win32ImagePeer::StartRendering(SIZE size, COLORREF background) {
  CancelRendering();
  cacheValid_ = false;
  if (size.cx <= 0 || size.cy <= 0) return;
  auto job = std::make_shared<RenderJob>(*graphic_);
  job->size = size;
  job->background = background;
  job->covers = CoversItself();
  try {
    job->dib = CreateDibSection(size.cx, size.cy);
  } catch (const EInvalidGraphic&) {
    return;  // no memory for it: the parent's colour shows
  }
  job->drawn = stretch_ ? size : PictureSize();
  job_ = job;
  const HWND window = Handle();
  worker_ = std::thread([job, window] {
    job->Run();
    ::PostMessageW(window, kRenderingDone, 0, 0);
  });
}

void Win32ImagePeer::RenderJob::Draw(const TGraphic& graphic, const std::atomic<bool>& cancelled) {
  struct MemoryDc {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old;
    explicit MemoryDc(HBITMAP bitmap) : old(::SelectObject(dc, bitmap)) {}
    ~MemoryDc() {
      ::GdiFlush();
      ::SelectObject(dc, old);
      ::DeleteDC(dc);
    }
  } memory(dib.bitmap.get());
  CancellableCanvas<Win32Canvas> canvas(cancelled, memory.dc);
  // Where the graphic leaves pixels uncovered (transparent areas, an icon's corners), the
  // parent's colour shows through.
  if (!covers) canvas.FillRect({0, 0, size.cx, size.cy}, static_cast<TColor>(background));
  graphic.Draw(canvas, {0, 0, drawn.cx, drawn.cy});
}

void Win32ImagePeer::CancelRendering() {
  if (job_) job_->Cancel();
  if (worker_.joinable()) worker_.join();
  job_.reset();
}

void Win32ImagePeer::Adopt() {
  if (!job_ || !job_->Done()) return;
  if (worker_.joinable()) worker_.join();
  const auto job = std::move(job_);
  if (!job->Succeeded()) return;
  cache_ = std::move(job->dib);
  cacheSize_ = job->size;
  cacheBackground_ = job->background;
  cacheValid_ = true;
  Invalidate();
}

void Win32ImagePeer::Paint() {
  PAINTSTRUCT paint{};
  const HDC dc = ::BeginPaint(Handle(), &paint);
  RECT client{};
  ::GetClientRect(Handle(), &client);
  const COLORREF background = ParentBackgroundColor(Handle());
  if (!graphic_ || graphic_->Empty()) {
    FillWithColor(dc, client, background);
  } else {
    EnsureCache();  // until its rendering is done, the parent's colour shows
    if (cacheValid_) {
      const HDC memory = ::CreateCompatibleDC(dc);
      const HGDIOBJ old = ::SelectObject(memory, cache_.bitmap.get());
      ::BitBlt(dc, 0, 0, cacheSize_.cx, cacheSize_.cy, memory, 0, 0, SRCCOPY);
      ::SelectObject(memory, old);
      ::DeleteDC(memory);
      // Beyond an unstretched graphic the parent's colour shows.
      ::ExcludeClipRect(dc, 0, 0, cacheSize_.cx, cacheSize_.cy);
    }
    FillWithColor(dc, client, background);
  }
  ::EndPaint(Handle(), &paint);
}

void Win32ImagePeer::PointerMoved() {
  // The form hears of the pointer first, as it enters the window before the picture.
  if (Win32WindowPeer* form = WindowPeerOf(Handle())) form->PointerMoved();
  if (!trackingLeave_) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
    trackingLeave_ = ::TrackMouseEvent(&track) != FALSE;
  }
  if (pointerInside_) return;
  pointerInside_ = true;
  image_.HandleMouseEnter();
}

// A leave while the form's pop-up menu is open does not count: the menu came up under the
// pointer, and whether the pointer is still over the picture is decided when the menu closes.
// Nor does one that is read once the pointer is back over the picture.
void Win32ImagePeer::PointerLeft() {
  trackingLeave_ = false;
  Win32WindowPeer* form = WindowPeerOf(Handle());
  if ((!form || !form->MenuOpen()) && !PointerOverWindow(Handle())) pointerInside_ = false;
  if (form) form->PointerLeft();
}

LRESULT Win32ImagePeer::OnMessage(UINT message, WPARAM, LPARAM lParam, bool& handled) {
  switch (message) {
    case WM_ERASEBKGND:
      handled = true;  // the paint covers every pixel
      return 1;
    case WM_PAINT:
      handled = true;
      Paint();
      return 0;
    case kRenderingDone:
      handled = true;
      Adopt();
      return 0;
    case WM_MOUSEMOVE:
      PointerMoved();
      return 0;
    case WM_MOUSELEAVE:
      PointerLeft();
      return 0;
    case kMenuClosed:
      handled = true;
      if (pointerInside_) pointerInside_ = PointerOverWindow(Handle());
      return 0;
    case WM_CONTEXTMENU:
      handled = true;
      image_.HandleContextPopup({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, lParam == -1);
      return 0;
    default:
      return 0;
  }
}

}  // namespace win32

std::unique_ptr<IImagePeer> backend::CreateImagePeer(TImage& image, IControlPeer& parent) {
  return std::make_unique<win32::Win32ImagePeer>(image, win32::ContainerHandle(parent));
}

}  // namespace forms
