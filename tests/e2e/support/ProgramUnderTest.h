// The program under test, copied into a fresh folder beside its settings file and started
// on the test display, plus the questions the tests ask about its windows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/WinePrefix.h"
#include "support/XConnection.h"

namespace forms::e2e {

using NamedFile = std::pair<std::string, std::string>;  // file name, contents

// How failures name a program that, still running, showed no window in time and one that,
// still running, did not end in time.
inline constexpr std::string_view kNoWindowShown = "no viewable non-dialog window";
inline constexpr std::string_view kStillRunning = "still running after";

struct LaunchOptions {
  std::string file_name = "orvanta";            // name of the copied program file
  std::optional<std::string> settings;          // orvanta.ini text; none = no settings file
  std::vector<NamedFile> files;                 // extra files beside the program (pictures)
  std::vector<NamedFile> working_folder_files;  // files in the folder it is started from
  // Runs on the fresh, empty program folder before anything is put there.
  std::function<void(const std::filesystem::path&)> prepare_folder;
  // false: start the program where it is (an installed one, perhaps through a link), with
  // nothing put beside it; the fields above that fill its folder must then stay empty.
  bool copy_program = true;
  // Changes to the environment it starts with (another DISPLAY, or none).
  std::vector<EnvironmentChange> environment;
  // Limits it starts under (ulimit -n, -v, -f).
  std::vector<ResourceLimit> limits;
  // The loader a Windows program (a file ending in ".exe") is started through.
  std::string wine_loader = kWine64.loader;
};

class ProgramUnderTest {
 public:
  // A `program` ending in ".exe" is a Windows program: its copy keeps that extension and
  // runs under Wine (options.wine_loader), with the Wine settings (WINEPREFIX and the like)
  // of the environment.
  ProgramUnderTest(const XConnection& x, const std::filesystem::path& program,
                   const LaunchOptions& options);

  // The folder of the program file that runs (where its settings file belongs).
  const std::filesystem::path& folder() const { return program_folder_; }
  // The folder it was started from.
  const std::filesystem::path& working_folder() const { return working_folder_.path(); }
  pid_t pid() const { return process_.pid(); }
  bool IsRunning() { return process_.IsRunning(); }
  // Everything the program wrote to stdout and stderr so far, for failure messages.
  std::string Output() const;
  // What it wrote to stderr so far.
  std::string ErrorOutput() const;

  // Polls for the program's viewable top-level window that is not a dialog.
  ::testing::AssertionResult WaitForMainWindow(Window* found, Millis timeout = kWindowTimeout);
  // Polls for a viewable window of this program titled exactly `title`.
  ::testing::AssertionResult WaitForWindowTitled(const std::string& title, Window* found,
                                                 Millis timeout = kWindowTimeout);
  ::testing::AssertionResult WaitUntilNoWindowTitled(const std::string& title,
                                                     Millis timeout = kWindowTimeout);
  std::optional<Window> WindowTitled(const std::string& title) const;

  void Terminate() { process_.Signal(SIGTERM); }
  void Signal(int signal) { process_.Signal(signal); }
  std::optional<ExitStatus> WaitForExit(Millis timeout = kExitTimeout) {
    return process_.WaitForExit(timeout);
  }

 private:
  bool IsDialog(Window window) const;
  std::string Seen() const;

  const XConnection& x_;
  TempFolder folder_;
  TempFolder working_folder_;
  std::filesystem::path program_folder_;
  ChildProcess process_;
};

}  // namespace forms::e2e
