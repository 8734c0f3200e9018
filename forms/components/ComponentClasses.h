// The component classes a layout may name, by class name.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "forms/components/Component.h"

namespace forms {

// A new component of the named class, or null when no such class is registered.
std::unique_ptr<TComponent> CreateComponentOfClass(std::string_view className);

}  // namespace forms
