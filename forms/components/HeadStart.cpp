// The program's head start: the picture's decoding and the starting cover, begun before the
// application is up, through what the backend offers for them.
#include "forms/components/HeadStart.h"

#include <optional>

#include "forms/SysUtils.h"
#include "forms/components/Application.h"
#include "forms/components/Backend.h"
#include "forms/graphics/PictureFormats.h"
#include "forms/graphics/PicturePrefetch.h"

namespace forms {
namespace {

// A starting cover of a system colour, shown once the backend is up and knows it.
std::optional<TColor> waitingCoverColor;

}  // namespace

void PrefetchPicture(const std::string& fileName) {
  IHeadStart* headStart = backend::HeadStart();
  if (!headStart) return;
  const PictureFormat* format = FindPictureFormat(ExtractFileExt(fileName));
  if (!format || !format->startDecoding) return;
  // The backend's screen metrics are not there yet: the display is asked directly, before
  // the backend's own connection and on the thread that makes it.
  StartPicturePrefetch(fileName, headStart->PrimaryScreenPixels(), format->startDecoding);
}

void ShowStartingCover(TColor color) {
  IHeadStart* headStart = backend::HeadStart();
  if (!headStart) return;
  if (Application && Application->Initialized()) return;  // too late to be a head start
  if (IsSystemColor(color)) {
    waitingCoverColor = color;
  } else {
    headStart->ShowStartingCover(color);
  }
}

void HeadStartBackendUp() {
  if (!waitingCoverColor) return;
  const TColor color = *waitingCoverColor;
  waitingCoverColor.reset();
  if (IHeadStart* headStart = backend::HeadStart()) {
    headStart->ShowStartingCover(backend::ResolveColor(color));
  }
}

void EndHeadStart() {
  waitingCoverColor.reset();
  DropPicturePrefetch();
}

}  // namespace forms
