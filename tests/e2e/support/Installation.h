// The program installed the way users install it: `cmake --install` of this build into a
// prefix, and scripts/uninstall.sh; plus running such outside tools with their output kept.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Poll.h"

namespace forms::e2e {

// A generous bound for an outside tool that should take a second or two.
inline constexpr Millis kToolTimeout{120000};

struct ToolRun {
  bool ended_with_zero = false;
  std::string how_it_ended;  // "exit status 1", "still running after ...", ...
  std::string output;        // stdout, then stderr
};

// Runs `argv` (argv[0] a path) from a fresh folder and waits for its end.
ToolRun RunTool(const std::vector<std::string>& argv, Millis timeout = kToolTimeout);

// `what` ended with status 0; otherwise a failure with how it ended and its output.
::testing::AssertionResult Succeeded(const std::string& what, const ToolRun& run);

// cmake --install of the build under test into `prefix`.
::testing::AssertionResult InstallInto(const std::filesystem::path& prefix);
// scripts/uninstall.sh `prefix`.
::testing::AssertionResult UninstallFrom(const std::filesystem::path& prefix);

// Every file, link and folder under `folder`, as sorted paths relative to it.
std::vector<std::string> EverythingUnder(const std::filesystem::path& folder);

}  // namespace forms::e2e
