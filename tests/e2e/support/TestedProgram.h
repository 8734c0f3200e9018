// The builds of the program the end-to-end suites run: the Linux build, the 64-bit Windows exe
// under wine64 when the build names one (ORVANTA_WINDOWS_PROGRAM), and the 32-bit exe under
// 32-bit Wine in qemu's user-mode emulation for a short run (ORVANTA_WINDOWS32_PROGRAM). Every
// way in which a test must treat them differently is said here, in one place.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/Poll.h"
#include "support/Rgb.h"
#include "support/WinePrefix.h"

namespace forms::e2e {

class TestedProgram {
 public:
  static TestedProgram Linux();
  // Every program this build tests, the Linux build first.
  static std::vector<TestedProgram> All();

  // "Linux", "Wine64" or "Wine32": how the names of its cases begin.
  const std::string& name() const { return name_; }
  const std::filesystem::path& file() const { return file_; }
  bool UnderWine() const { return runtime_ != Runtime::kNative; }
  // The Wine loader a Windows program is started through.
  const char* WineLoader() const;

  // Readies what the program needs around it, once per test process: under Wine, the prefix.
  ::testing::AssertionResult Prepare() const;

  // A file's name as the program reads and writes it (under Wine: its Z: name).
  std::string NativePath(const std::filesystem::path& path) const;
  // The colour the program's system gives the button face.
  Rgb ButtonFace() const;

  // Wine's differences from a desktop the program's Linux build meets:
  // - The context menu is asked for from the keyboard (Shift, then the Menu key): Wine drops
  //   the test's clicks once a menu has clipped the pointer, and reports no pointer entry
  //   after a menu was open.
  bool MenuByKeyboard() const { return UnderWine(); }
  // - The system's file-open dialog is Wine's own, titled in English.
  std::string OpenDialogTitle() const;

  // 32-bit Wine under qemu's differences:
  // - It runs only the short run's cases, the black cover among them but no other colour: it
  //   leaves a white cover's window black on screen.
  bool RunsOnlyTheShortRun() const { return runtime_ == Runtime::kWine32UnderQemu; }
  // - It starts slowly: its window may take two minutes to show, its end a minute.
  Millis StartTimeout() const;
  Millis ExitTimeout() const;
  // - From one start in eight to one in two, Wine fails on its own, whatever the program: it
  //   dies (an X error, a crash in qemu, a lost wineserver) or hangs before or just after the
  //   window shows. A case whose failures say so is run again from a cold start, up to this
  //   many runs in all; any other failure fails it at once.
  int Attempts() const;
  bool WineFailedOnItsOwn(const std::string& failures) const;
  // Ends every process of the prefix, so that the next start is a cold one.
  void EndWine() const;

  friend void PrintTo(const TestedProgram& program, std::ostream* out) { *out << program.name_; }

 private:
  enum class Runtime { kNative, kWine64, kWine32UnderQemu };
  TestedProgram(std::string name, std::filesystem::path file, Runtime runtime);
  const WineBuild& Wine() const;

  std::string name_;
  std::filesystem::path file_;
  Runtime runtime_;
};

}  // namespace forms::e2e
