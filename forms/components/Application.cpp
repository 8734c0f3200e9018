// TApplication: the program's application object: title, forms, message loop.
#include "forms/components/Application.h"

#include <cmath>

#include "forms/components/Backend.h"
#include "forms/components/HeadStart.h"
#include "forms/components/MessageBox.h"
#include "forms/components/Screen.h"
#include "forms/graphics/JPEGImage.h"

namespace forms {

TApplication* Application = nullptr;

namespace {
// From the end of the message loop to the end of the process, at most: an end request is
// answered within a second, the save included.
constexpr std::chrono::milliseconds kMostTimeToEnd{250};
}  // namespace

TApplication::TApplication() {
  Application = this;
  backend::WatchEndRequests();
  backend::ChooseDisplay();
}

TApplication::~TApplication() {
  // The forms and their native windows go before the backend they live in.
  DestroyComponents();
  EndHeadStart();
  if (initialized_) backend::FinalizeApplication();
  if (Application == this) Application = nullptr;
  endDeadline_.reset();
}

void TApplication::Initialize() {
  if (initialized_) return;
  backend::InitializeApplication(ShownTitle());
  initialized_ = true;
  HeadStartBackendUp();
  // A picture is never drawn larger than the screen: large photos decode at the smallest
  // scale that still covers it.
  const double ratio = backend::DevicePixelRatio();
  JPEGDefaults.coverSize = {static_cast<int>(std::ceil(GetSystemMetrics(SM_CXSCREEN) * ratio)),
                            static_cast<int>(std::ceil(GetSystemMetrics(SM_CYSCREEN) * ratio))};
}

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
  if (initialized_) backend::SetApplicationTitle(ShownTitle());
}

void TApplication::SetVersion(std::string version) {
  version_ = std::move(version);
  if (initialized_) backend::SetApplicationVersion(version_);
}

void TApplication::LoadIcon(std::span<const std::uint8_t> icoFile) {
  icon_.LoadFromBytes(icoFile);
  if (initialized_) backend::SetApplicationIcon(*icon_.PixelData());
}

void TApplication::Run() {
  EndHeadStart();  // the forms are created: a head start not taken by now never will be
  if (endRequested_ && mainForm_) mainForm_->HandleCloseRequest();
  if (terminated_) return;
  if (mainForm_) mainForm_->Show();
  running_ = true;
  backend::RunMessageLoop();
  running_ = false;
  // The main form has closed and saved the settings. A picture may still be decoding or
  // drawing (one long toolkit call, a slow disk): the end gives it a fixed time, then the
  // process ends as if it had ended normally.
  endDeadline_ = std::make_unique<EndDeadline>(kMostTimeToEnd, 0);
}

void TApplication::HandleEndRequest() {
  if (terminated_) return;
  if (MessageBoxShowing()) {
    showsNoMoreBoxes_ = true;
    backend::EndMessageBoxes();
  }
  if (!running_) {
    endRequested_ = true;
    return;
  }
  if (mainForm_) mainForm_->HandleCloseRequest();
}

void TApplication::HandleDisplayLost() {
  showsNoMoreBoxes_ = true;
  if (!running_ || terminated_ || !mainForm_ || mainForm_->QueryingClose()) return;
  mainForm_->CloseQuery();
}

void TApplication::Terminate() {
  terminated_ = true;
  if (running_) backend::QuitMessageLoop();
}

}  // namespace forms
