// An X server of the test's own (Xvfb, no window manager), for cases that end the display
// under the program; the shared test display must stay up for the other tests.
#pragma once

#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace forms::e2e {

class PrivateXServer {
 public:
  // Starts Xvfb on a free display number and waits until it takes connections; throws
  // when it does not come up.
  PrivateXServer();
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // The display name (":N") clients connect to.
  const std::string& name() const { return name_; }
  // Ends the server the way a session's end does (SIGTERM) and waits until it has gone.
  void End();

 private:
  TempFolder folder_;
  std::unique_ptr<ChildProcess> process_;
  std::string name_;
};

}  // namespace forms::e2e
