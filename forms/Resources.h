// Files compiled into the program (layouts, images): the program is one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace forms {

struct ResourceEntry {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

// The table the build generates from resources/; ends with a null entry.
extern const ResourceEntry kResourceTable[];

// The bytes of the named resource (its file name in resources/). Throws forms::Exception
// when there is none: a missing resource is a build fault, not a user's.
std::span<const std::uint8_t> FindResource(std::string_view name);

}  // namespace forms
