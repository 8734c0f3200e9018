// Reading an icon theme's cache (icon-theme.cache, as gtk-update-icon-cache writes it): what
// desktops look icon names up in before they read the theme's folders.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace forms::e2e {

// The folders of the theme (e.g. "48x48/apps") in which `cache` lists the icon `name`; empty
// when it does not list it. Throws std::runtime_error for a cache it cannot read.
std::set<std::string> FoldersCachedFor(const std::vector<std::uint8_t>& cache,
                                       const std::string& name);

}  // namespace forms::e2e
