// The programs this build tests, named by the build (ORVANTA_PROGRAM, ORVANTA_WINDOWS_PROGRAM).
#include "support/TestedProgram.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "support/QtReference.h"
#include "support/WinePrefix.h"

namespace forms::e2e {
namespace {

// WINEPREFIX of the tests' environment; empty when the tests were not started by ctest.
std::filesystem::path Prefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  return prefix == nullptr ? std::filesystem::path() : std::filesystem::path(prefix);
}

}  // namespace

TestedProgram::TestedProgram(std::string name, std::filesystem::path file, bool under_wine)
    : name_(std::move(name)), file_(std::move(file)), under_wine_(under_wine) {}

TestedProgram TestedProgram::Linux() { return {"Linux", ORVANTA_PROGRAM, false}; }

std::vector<TestedProgram> TestedProgram::All() {
  std::vector<TestedProgram> all{Linux()};
#ifdef ORVANTA_WINDOWS_PROGRAM
  all.push_back({"Wine64", ORVANTA_WINDOWS_PROGRAM, true});
#endif
  return all;
}

::testing::AssertionResult TestedProgram::Prepare() const {
  if (!under_wine_) return ::testing::AssertionSuccess();
  static const std::optional<std::string> prefix_error = []() -> std::optional<std::string> {
    if (Prefix().empty()) return "WINEPREFIX is not set: run these tests through ctest";
    if (auto ready = PreparePrefix(Prefix()); !ready) return ready.message();
    return std::nullopt;
  }();
  if (!prefix_error) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << *prefix_error;
}

std::string TestedProgram::NativePath(const std::filesystem::path& path) const {
  return under_wine_ ? WindowsPath(path) : path.string();
}

Rgb TestedProgram::ButtonFace() const {
  if (!under_wine_) return QtButtonFace();
  const auto colour = WineButtonFace(Prefix());
  EXPECT_TRUE(colour.has_value()) << "no ButtonFace colour in " << Prefix() / "user.reg";
  return colour.value_or(Rgb{1, 2, 3});
}

std::string TestedProgram::OpenDialogTitle() const {
  return under_wine_ ? "Open" : "開く";  // the toolkit's file dialog, in Japanese
}

}  // namespace forms::e2e
