// A test environment that brings up the application object (and Qt with it) once per test
// program: real widgets on the X server when there is one, else Qt's offscreen platform.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "forms/components/Application.h"

namespace forms::test {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application_ = std::make_unique<TApplication>();
    Application->Initialize();
  }
  void TearDown() override { application_.reset(); }

 private:
  std::unique_ptr<TApplication> application_;
};

}  // namespace forms::test
