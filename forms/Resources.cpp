// Lookup of the files compiled into the program.
#include "forms/Resources.h"

#include <string>

#include "forms/Exceptions.h"

namespace forms {

std::span<const std::uint8_t> FindResource(std::string_view name) {
  for (const ResourceEntry* entry = kResourceTable; entry->name; ++entry) {
    if (name == entry->name) return {entry->data, entry->size};
  }
  throw Exception("the program has no resource named " + std::string(name));
}

}  // namespace forms
