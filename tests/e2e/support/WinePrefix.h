// The Wine prefix the Windows program's tests run in (WINEPREFIX of their environment): made
// on the first test that finds it missing, with fonts for the Japanese interface.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/Poll.h"
#include "support/Rgb.h"

namespace forms::e2e {

// How one of Wine's builds runs here: its loader (a program started through it becomes the
// program's own process) and how long its steps may take.
struct WineBuild {
  const char* loader;
  Millis prefix_bound;  // wineboot making the prefix, or regedit
  // The wait until the processes of the prefix and its server have ended on their own.
  Millis idle_bound;
  // A prefix that wineboot did not finish, or whose processes did not end, within their
  // bounds is made again from nothing, up to this many times in all.
  int prefix_attempts;
};

inline constexpr WineBuild kWine64{"/usr/lib/wine/wine64", Millis{180000}, Millis{180000}, 1};
// 32-bit Wine runs under qemu's user-mode emulation on these machines: making a prefix takes
// a minute or more, and Wine's processes sometimes hang for good, wineboot or those it leaves
// (services.exe and winedevice.exe, which then never end).
inline constexpr WineBuild kWine32UnderQemu{"/usr/lib/wine/wine", Millis{600000}, Millis{300000},
                                            3};

// Makes the prefix at `prefix` if it is not there and maps the Japanese UI fonts to installed
// ones; a prefix already prepared is left as it is.
::testing::AssertionResult PreparePrefix(const std::filesystem::path& prefix,
                                         const WineBuild& wine = kWine64);

// Waits, within `bound`, until the prefix's server and every process that runs with it have
// ended on their own; ends them when they have not. The next program then starts as on a
// fresh login.
void WaitUntilPrefixIsIdle(const std::filesystem::path& prefix, const WineBuild& wine);

// Ends every process of the prefix at once: its server, and the processes a crash left
// without their server (which would otherwise run on).
void EndPrefixProcesses(const std::filesystem::path& prefix);

// The pixel density Wine gives the programs started from now on: the prefix's LogPixels.
::testing::AssertionResult SetLogPixels(int dpi);

// Wine's own button-face colour in the prefix: what its system colour COLOR_BTNFACE answers.
std::optional<Rgb> WineButtonFace(const std::filesystem::path& prefix);

// A Linux file as Windows programs under Wine name it: through drive Z:.
std::string WindowsPath(const std::filesystem::path& path);

}  // namespace forms::e2e
