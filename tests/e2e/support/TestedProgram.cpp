// The programs this build tests, named by the build (ORVANTA_PROGRAM, ORVANTA_WINDOWS_PROGRAM,
// ORVANTA_WINDOWS32_PROGRAM).
#include "support/TestedProgram.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "support/ProgramUnderTest.h"
#include "support/QtReference.h"
#include "support/WinePrefix.h"

namespace forms::e2e {
namespace {

// WINEPREFIX of the tests' environment; empty when the tests were not started by ctest.
std::filesystem::path Prefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  return prefix == nullptr ? std::filesystem::path() : std::filesystem::path(prefix);
}

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TestedProgram::TestedProgram(std::string name, std::filesystem::path file, Runtime runtime)
    : name_(std::move(name)), file_(std::move(file)), runtime_(runtime) {}

TestedProgram TestedProgram::Linux() { return {"Linux", ORVANTA_PROGRAM, Runtime::kNative}; }

std::vector<TestedProgram> TestedProgram::All() {
  std::vector<TestedProgram> all{Linux()};
#ifdef ORVANTA_WINDOWS_PROGRAM
  all.push_back({"Wine64", ORVANTA_WINDOWS_PROGRAM, Runtime::kWine64});
#endif
#ifdef ORVANTA_WINDOWS32_PROGRAM
  all.push_back({"Wine32", ORVANTA_WINDOWS32_PROGRAM, Runtime::kWine32UnderQemu});
#endif
  return all;
}

const char* TestedProgram::WineLoader() const { return Wine().loader; }

const WineBuild& TestedProgram::Wine() const {
  return runtime_ == Runtime::kWine32UnderQemu ? kWine32UnderQemu : kWine64;
}

::testing::AssertionResult TestedProgram::Prepare() const {
  if (!UnderWine()) return ::testing::AssertionSuccess();
  // Once per test process; ctest gives each case its own, with the prefix of its program.
  static const std::optional<std::string> prefix_error = [&]() -> std::optional<std::string> {
    if (Prefix().empty()) return "WINEPREFIX is not set: run these tests through ctest";
    if (auto ready = PreparePrefix(Prefix(), Wine()); !ready) return ready.message();
    // Wine's desktop process, which owns the X window of the Windows desktop, ends a moment
    // after the last program; a program started while it ends still uses that window and dies
    // on Wine's X error. Under qemu that moment lasts seconds: the program starts when the
    // previous one's processes and the server have ended.
    if (runtime_ == Runtime::kWine32UnderQemu) WaitUntilPrefixIsIdle(Prefix(), Wine());
    return std::nullopt;
  }();
  if (!prefix_error) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << *prefix_error;
}

std::string TestedProgram::NativePath(const std::filesystem::path& path) const {
  return UnderWine() ? WindowsPath(path) : path.string();
}

Rgb TestedProgram::ButtonFace() const {
  if (!UnderWine()) return QtButtonFace();
  const auto colour = WineButtonFace(Prefix());
  EXPECT_TRUE(colour.has_value()) << "no ButtonFace colour in " << Prefix() / "user.reg";
  return colour.value_or(Rgb{1, 2, 3});
}

std::string TestedProgram::OpenDialogTitle() const {
  return UnderWine() ? "Open" : "開く";  // the toolkit's file dialog, in Japanese
}

Millis TestedProgram::StartTimeout() const {
  return runtime_ == Runtime::kWine32UnderQemu ? Millis{120000} : kWindowTimeout;
}

Millis TestedProgram::ExitTimeout() const {
  return runtime_ == Runtime::kWine32UnderQemu ? Millis{60000} : kExitTimeout;
}

int TestedProgram::Attempts() const { return runtime_ == Runtime::kWine32UnderQemu ? 8 : 1; }

bool TestedProgram::WineFailedOnItsOwn(const std::string& failures) const {
  if (runtime_ != Runtime::kWine32UnderQemu) return false;
  // Still running without its window: Wine hangs on some cold starts without a message. One
  // that is the program's own fails on every start.
  if (Contains(failures, kNoWindowShown)) return true;
  // Wine's background processes write to the same output and sometimes crash without harm:
  // their messages count only when the program itself ended.
  if (Contains(failures, kStillRunning)) return false;
  // Wine dies on its X error (BadWindow on X_UnmapWindow of a window of the program's first
  // connection), or the wineserver crashes and a Wine client loses it.
  return (Contains(failures, "BadWindow") && Contains(failures, "X_UnmapWindow")) ||
         Contains(failures, "wineserver crashed") || Contains(failures, "wine client error");
}

void TestedProgram::EndWine() const {
  if (UnderWine()) EndPrefixProcesses(Prefix());
}

}  // namespace forms::e2e
