// A fixture that runs the program's start-up against a settings file of the test's making.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/Forms.h"
#include "src/Unit1.h"

namespace forms::test {

class CoverFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the settings file the program reads (beside the running test program).
  void WriteSettings(const std::string& text);
  // Writes a file into the test's picture folder and returns its full path.
  std::string WritePicture(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // Creates the application and Form1, running its creation handler. With `headStart`, the
  // stored picture's decoding begins before the application is up, as in the program.
  void StartProgram(bool headStart = false);

  // The message boxes shown so far.
  std::vector<MessageBoxRequest> messages;
  std::string pictureFolder;

 private:
  std::unique_ptr<TApplication> application_;
  MessageBoxHook previousHook_;
};

}  // namespace forms::test
