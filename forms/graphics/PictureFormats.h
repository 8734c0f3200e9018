// The registry of picture formats: which graphic class reads which file extension.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "forms/graphics/Graphic.h"
#include "forms/graphics/PictureFiles.h"

namespace forms {

struct PictureFormat {
  std::string extension;    // without the dot, lower case
  std::string description;  // shown in the picture-open dialog's filter
  std::function<std::unique_ptr<TGraphic>()> create;
  // How the graphic starts decoding a file of the format, for a head start before the
  // application is up (StartPicturePrefetch); null where it has none.
  PictureFileStart startDecoding = nullptr;
};

// Every registered format, in registration order.
std::span<const PictureFormat> RegisteredPictureFormats();

// The format for an extension given with or without its dot, letter case ignored; null
// when no format claims it.
const PictureFormat* FindPictureFormat(std::string_view extension);

}  // namespace forms
