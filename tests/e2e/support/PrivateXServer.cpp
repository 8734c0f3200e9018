// Xvfb picks a free display number itself (-displayfd) and writes it to its stdout.
#include "support/PrivateXServer.h"

#include <csignal>
#include <stdexcept>

#include "support/Poll.h"
#include "support/WindowManager.h"

namespace forms::e2e {

// Starts Xvfb with its stdout going to a file, then polls that file for the display number clients
// will use. The process is declared after the folder holding its files, so it is destroyed first.
PrivateXServer::PrivateXServer() : folder_("orvanta-e2e-xserver") {
  const auto number_file = folder_.path() / "display.txt";
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{FindInPath("Xvfb"), "-displayfd", "1", "-screen", "0", "640x480x24",
                               "-nolisten", "tcp"},
      folder_.path(), number_file, folder_.path() / "log.txt");
  std::string number;
  PollUntil(kWindowTimeout, [&] {
    number = ReadWholeFile(number_file);
    // The newline shows the number is complete; a server that has already exited ends the wait
    // early.
    return number.find('\n') != std::string::npos || !process_->IsRunning();
  });
  if (number.find('\n') == std::string::npos) {
    throw std::runtime_error("Xvfb did not come up: " + ReadWholeFile(folder_.path() / "log.txt"));
  }
  // "7\n" becomes ":7".
  name_ = ":" + number.substr(0, number.find('\n'));
}

PrivateXServer::~PrivateXServer() { End(); }

void PrivateXServer::End() {
  if (process_) process_->Stop();
}

}  // namespace forms::e2e
