// The Wine prefix the Windows program's tests run in (WINEPREFIX of their environment): made
// on the first test that finds it missing, with fonts for the Japanese interface.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/Rgb.h"

namespace forms::e2e {

// Wine's 64-bit loader; a program started through it becomes the program's own process.
inline constexpr const char* kWine64Loader = "/usr/lib/wine/wine64";

// Makes the prefix at `prefix` if it is not there and maps the Japanese UI fonts to installed
// ones; a prefix already prepared is left as it is.
::testing::AssertionResult PreparePrefix(const std::filesystem::path& prefix);

// The pixel density Wine gives the programs started from now on: the prefix's LogPixels.
::testing::AssertionResult SetLogPixels(int dpi);

// Wine's own button-face colour in the prefix: what its system colour COLOR_BTNFACE answers.
std::optional<Rgb> WineButtonFace(const std::filesystem::path& prefix);

// A Linux file as Windows programs under Wine name it: through drive Z:.
std::string WindowsPath(const std::filesystem::path& path);

}  // namespace forms::e2e
