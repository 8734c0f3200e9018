// The drawing state a metafile's records change: mapping, colours, selected objects, clip.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "forms/graphics/metafile/GdiObjects.h"
#include "forms/graphics/metafile/MetafileDocument.h"

namespace forms::metafile {

struct PointF {
  double x = 0;
  double y = 0;
};

// x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy, as the Windows XFORM.
struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  PointF Apply(PointF p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
  // This transform followed by `next`.
  Affine Then(const Affine& next) const;
  bool Rotates() const { return m12 != 0 || m21 != 0; }
};

enum MapMode {
  kMmText = 1,
  kMmLoMetric = 2,
  kMmHiMetric = 3,
  kMmLoEnglish = 4,
  kMmHiEnglish = 5,
  kMmTwips = 6,
  kMmIsotropic = 7,
  kMmAnisotropic = 8,
};

struct DcState {
  int mapMode = kMmText;
  PointF windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
  Affine world;
  GdiPen pen;
  GdiBrush brush;
  GdiFont font;
  TColor textColor = clBlack;
  TColor bkColor = clWhite;
  bool bkOpaque = true;
  TFillMode fillMode = TFillMode::Alternate;
  std::uint32_t textAlign = 0;
  PointF position;  // the current position, in logical units
  TRect clip;       // in device pixels, always inside the destination
};

// The state, the stack SaveDC pushes it on, and the object table.
class DeviceContext {
 public:
  DeviceContext(const MetafileDocument& document, const TRect& dest);

  DcState& State() { return state_; }
  const DcState& State() const { return state_; }

  // Logical units to device pixels: world transform, then window to viewport, then the
  // page onto the destination.
  Affine Transform() const;
  // Page pixels (an EMF's reference device) to device pixels.
  const Affine& PageToDevice() const { return final_; }
  void SetMapMode(int mode);

  void Save();
  // A negative `which` counts back from the newest saved state; a positive one names it.
  void Restore(int which);

  // Puts the object in the lowest free slot (WMF); ignored when the table is full.
  void Create(GdiObject object);
  // Puts the object at `index` (EMF); ignored past the table's size.
  void CreateAt(std::uint32_t index, GdiObject object);
  void Select(std::uint32_t index);
  void SelectStock(std::uint32_t number);
  void Delete(std::uint32_t index);

 private:
  void SelectObject(const GdiObject& object);
  Affine PageTransform() const;

  const MetafileDocument& document_;
  Affine final_;  // page space onto the destination
  DcState state_;
  std::vector<DcState> saved_;
  std::vector<std::optional<GdiObject>> objects_;
  std::set<std::uint32_t> freeSlots_;  // WMF slots freed by a delete, lowest reused first
};

}  // namespace forms::metafile
