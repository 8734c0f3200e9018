// TPicture: holds one graphic of any registered kind and tells its owner when it changes.
#include "forms/graphics/Picture.h"

#include "forms/Exceptions.h"
#include "forms/SysUtils.h"
#include "forms/graphics/PictureFormats.h"

namespace forms {

namespace {

// Each load builds a fresh graphic chosen by the name's extension, fills it, and only then hands
// it to Replace. An exception from the lookup or the decoding therefore leaves the current graphic
// in place and the change handler uncalled.
std::unique_ptr<TGraphic> CreateGraphicFor(const std::string& fileName) {
  const std::string extension = ExtractFileExt(fileName);
  const PictureFormat* format = FindPictureFormat(extension);
  if (!format) {
    throw EInvalidGraphic("unknown picture file extension \"" + extension + "\" of \"" +
                          fileName + "\"");
  }
  return format->create();
}

}  // namespace

void TPicture::LoadFromFile(const std::string& fileName) {
  auto graphic = CreateGraphicFor(fileName);
  graphic->LoadFromFile(fileName);
  Replace(std::move(graphic));
}

void TPicture::LoadFromData(const std::string& fileName, std::span<const std::uint8_t> data) {
  auto graphic = CreateGraphicFor(fileName);
  graphic->LoadFromBytes(data);
  Replace(std::move(graphic));
}

void TPicture::Assign(const TGraphic* graphic) {
  // The clone exists before Replace destroys the old graphic, so a picture can be assigned its own
  // graphic.
  Replace(graphic ? graphic->Clone() : nullptr);
}

void TPicture::Replace(std::unique_ptr<TGraphic> graphic) {
  // Destroys the old graphic, so pointers obtained earlier from Graphic() dangle by the time the
  // handler runs.
  graphic_ = std::move(graphic);
  if (onChange_) onChange_();
}

}  // namespace forms
