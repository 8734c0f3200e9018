// The builds of the program the end-to-end suites run: the Linux build, and the 64-bit
// Windows exe under wine64 when the build names one (ORVANTA_WINDOWS_PROGRAM). Every way in
// which a test must treat them differently is said here, in one place.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/Rgb.h"

namespace forms::e2e {

class TestedProgram {
 public:
  static TestedProgram Linux();
  // Every program this build tests, the Linux build first.
  static std::vector<TestedProgram> All();

  // "Linux" or "Wine64": how the names of its cases begin.
  const std::string& name() const { return name_; }
  const std::filesystem::path& file() const { return file_; }
  bool UnderWine() const { return under_wine_; }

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
  bool MenuByKeyboard() const { return under_wine_; }
  // - The system's file-open dialog is Wine's own, titled in English.
  std::string OpenDialogTitle() const;

  friend void PrintTo(const TestedProgram& program, std::ostream* out) { *out << program.name_; }

 private:
  TestedProgram(std::string name, std::filesystem::path file, bool under_wine);

  std::string name_;
  std::filesystem::path file_;
  bool under_wine_;
};

}  // namespace forms::e2e
