// The drawing state: the mapping from logical units to the device, save/restore, objects.
#include "forms/graphics/metafile/DeviceContext.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "forms/Exceptions.h"
#include "forms/graphics/metafile/MetafileLimits.h"

namespace forms::metafile {
namespace {

// Millimetres per logical unit of the metric and English mapping modes.
double MillimetresPerUnit(int mode) {
  switch (mode) {
    case kMmLoMetric:
      return 0.1;
    case kMmHiMetric:
      return 0.01;
    case kMmLoEnglish:
      return 0.254;
    case kMmHiEnglish:
      return 0.0254;
    default:
      return 25.4 / 1440;  // twips
  }
}

double Ratio(double a, double b) { return b == 0 ? 0 : a / b; }

}  // namespace

Affine Affine::Then(const Affine& b) const {
  return {m11 * b.m11 + m12 * b.m21,      m11 * b.m12 + m12 * b.m22,
          m21 * b.m11 + m22 * b.m21,      m21 * b.m12 + m22 * b.m22,
          dx * b.m11 + dy * b.m21 + b.dx, dx * b.m12 + dy * b.m22 + b.dy};
}

DeviceContext::DeviceContext(const MetafileDocument& document, const TRect& dest)
    : document_(document) {
  const Frame& frame = document.frame;
  state_.clip = dest;
  if (document.kind == MetafileKind::Wmf) {
    // A WMF is played as its makers meant it to be embedded: whatever window its records
    // set up is mapped onto the destination, which is the viewport.
    state_.mapMode = kMmAnisotropic;
    state_.windowOrg = {frame.left, frame.top};
    state_.windowExt = {frame.Width(), frame.Height()};
    state_.viewportOrg = {double(dest.left), double(dest.top)};
    state_.viewportExt = {double(dest.Width()), double(dest.Height())};
  } else {
    // An EMF draws in its reference device's pixels; its frame is stretched onto `dest`.
    const double sx = Ratio(dest.Width(), frame.Width());
    const double sy = Ratio(dest.Height(), frame.Height());
    final_ = {sx, 0, 0, sy, dest.left - frame.left * sx, dest.top - frame.top * sy};
  }
}

Affine DeviceContext::PageTransform() const {
  const DcState& s = state_;
  double sx = 1, sy = 1;
  const bool wmf = document_.kind == MetafileKind::Wmf;
  if (wmf || s.mapMode == kMmAnisotropic || s.mapMode == kMmIsotropic) {
    sx = Ratio(s.viewportExt.x, s.windowExt.x);
    sy = Ratio(s.viewportExt.y, s.windowExt.y);
    // A WMF's viewport is the destination, stretched on purpose; an EMF's isotropic
    // mapping keeps its units square inside the page, which is then stretched as a whole.
    if (!wmf && s.mapMode == kMmIsotropic) {
      const double unit = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(unit, sx);
      sy = std::copysign(unit, sy);
    }
  } else if (s.mapMode != kMmText) {
    const double mm = MillimetresPerUnit(s.mapMode);
    sx = mm * document_.devicePixelsPerMmX;
    sy = -mm * document_.devicePixelsPerMmY;  // the y axis points up
  }
  return {sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
}

Affine DeviceContext::Transform() const { return state_.world.Then(PageTransform()).Then(final_); }

void DeviceContext::SetMapMode(int mode) {
  if (mode < kMmText || mode > kMmAnisotropic) return;
  // Choosing isotropic from a fixed mode starts from that mode's units, as the system does.
  if ((mode == kMmIsotropic || mode == kMmAnisotropic) && state_.mapMode != kMmIsotropic &&
      state_.mapMode != kMmAnisotropic && state_.mapMode != kMmText &&
      document_.kind == MetafileKind::Emf) {
    const Affine page = PageTransform();
    state_.windowExt = {1, 1};
    state_.viewportExt = {page.m11, page.m22};
  }
  state_.mapMode = mode;
}

void DeviceContext::Save() {
  if (static_cast<int>(saved_.size()) >= kMaxSaveDepth) {
    throw EInvalidGraphic("metafile saves its drawing state more than " +
                          std::to_string(kMaxSaveDepth) + " levels deep");
  }
  saved_.push_back(state_);
}

void DeviceContext::Restore(int which) {
  const auto depth = static_cast<std::int64_t>(saved_.size());
  const std::int64_t target = which < 0 ? depth + which : std::int64_t{which} - 1;
  if (which == 0 || target < 0 || target >= depth) return;  // the system refuses these too
  state_ = saved_[static_cast<std::size_t>(target)];
  saved_.resize(static_cast<std::size_t>(target));
}

void DeviceContext::Create(GdiObject object) {
  if (!freeSlots_.empty()) {
    objects_[*freeSlots_.begin()] = std::move(object);
    freeSlots_.erase(freeSlots_.begin());
  } else if (objects_.size() < document_.objectCount) {
    objects_.push_back(std::move(object));
  }
}

void DeviceContext::CreateAt(std::uint32_t index, GdiObject object) {
  if (index == 0 || index >= document_.objectCount) return;  // slot 0 is the file itself
  if (objects_.size() <= index) objects_.resize(index + 1);
  objects_[index] = std::move(object);
}

void DeviceContext::Select(std::uint32_t index) {
  if (index & 0x80000000u) {
    SelectStock(index & 0x7FFFFFFFu);
  } else if (index < objects_.size() && objects_[index]) {
    SelectObject(*objects_[index]);
  }
}

void DeviceContext::SelectStock(std::uint32_t number) {
  if (auto object = StockObject(number)) SelectObject(*object);
}

void DeviceContext::SelectObject(const GdiObject& object) {
  if (const auto* pen = std::get_if<GdiPen>(&object)) state_.pen = *pen;
  if (const auto* brush = std::get_if<GdiBrush>(&object)) state_.brush = *brush;
  if (const auto* font = std::get_if<GdiFont>(&object)) state_.font = *font;
}

void DeviceContext::Delete(std::uint32_t index) {
  // The selected copy stays in use, as the system keeps a selected object alive.
  if (index >= objects_.size() || !objects_[index]) return;
  objects_[index].reset();
  if (document_.kind == MetafileKind::Wmf) freeSlots_.insert(index);
}

}  // namespace forms::metafile
