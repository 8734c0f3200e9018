// The registry of picture formats: which graphic class reads which file extension.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "forms/graphics/Graphic.h"

namespace forms {

struct PictureFormat {
  std::string extension;    // without the dot, lower case
  std::string description;  // shown in the picture-open dialog's filter
  std::function<std::unique_ptr<TGraphic>()> create;
};

// Every registered format, in registration order.
std::span<const PictureFormat> RegisteredPictureFormats();

// The format for an extension given with or without its dot, letter case ignored; null
// when no format claims it.
const PictureFormat* FindPictureFormat(std::string_view extension);

}  // namespace forms
