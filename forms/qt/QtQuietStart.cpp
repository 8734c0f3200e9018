// The toolkit's start with stderr put aside, and the X library's handler of a broken
// connection.
#include "forms/qt/QtQuietStart.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Last: Xlib's macros (Bool, Status) break Qt's headers.
#include <X11/Xlib.h>

namespace forms::qt {
namespace {

int savedErrors = -1;  // the real stderr while it is put aside
std::string (*startLine)() = nullptr;

void OnExitWhileStarting() {
  if (!startLine) return;
  QuietToolkitStart::RestoreErrors();
  std::fprintf(stderr, "orvanta: %s\n", startLine().c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

int IgnoreBrokenConnection(Display*) { return 0; }

// Made before the guard is on: a signal handler may not build them.
sockaddr_un serverAddress{};
char lostLine[160] = {};
std::size_t lostLineLength = 0;

// The local X server's socket for a display name ":N", ":N.S" or "unix:N".
bool LocalServerAddress(const char* display, sockaddr_un& address) {
  if (!display) return false;
  const char* colon = std::strchr(display, ':');
  if (!colon || (colon != display && std::strncmp(display, "unix:", 5) != 0)) return false;
  const int number = std::atoi(colon + 1);
  address = {};
  address.sun_family = AF_UNIX;
  return std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number) <
         static_cast<int>(sizeof address.sun_path);
}

struct sigaction previousSegv {};
struct sigaction previousBus {};

void OnCrashDuringStart(int signal) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool serverGone =
      probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&serverAddress),
                              sizeof serverAddress) != 0;
  if (probe >= 0) ::close(probe);
  if (serverGone) {
    const int errors = savedErrors >= 0 ? savedErrors : STDERR_FILENO;
    [[maybe_unused]] const auto written = ::write(errors, lostLine, lostLineLength);
    ::_exit(1);
  }
  // A crash of its own: what was in place before (the default action, or a sanitizer's
  // report), once the faulting instruction runs again.
  ::sigaction(signal, signal == SIGBUS ? &previousBus : &previousSegv, nullptr);
}

}  // namespace

QuietToolkitStart::QuietToolkitStart(std::string (*line)()) {
  static const bool exitWatched = std::atexit(OnExitWhileStarting) == 0;
  (void)exitWatched;
  std::fflush(stderr);
  savedErrors = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (savedErrors >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
  if (nowhere >= 0) ::close(nowhere);
  startLine = line;
}

QuietToolkitStart::~QuietToolkitStart() {
  startLine = nullptr;
  RestoreErrors();
}

void QuietToolkitStart::RestoreErrors() {
  if (savedErrors < 0) return;
  std::fflush(stderr);
  ::dup2(savedErrors, STDERR_FILENO);
  ::close(savedErrors);
  savedErrors = -1;
}

void GuardStartAgainstLostDisplay(bool on) {
  static bool guarding = false;
  if (on == guarding) return;
  if (on) {
    const char* display = std::getenv("DISPLAY");
    if (!LocalServerAddress(display, serverAddress)) return;
    const int length =
        std::snprintf(lostLine, sizeof lostLine,
                      "orvanta: the connection to the X display \"%s\" broke\n", display);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof lostLine) return;
    lostLineLength = static_cast<std::size_t>(length);
  }
  if (on) {
    struct sigaction action {};
    action.sa_handler = OnCrashDuringStart;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &previousSegv);
    ::sigaction(SIGBUS, &action, &previousBus);
  } else {
    ::sigaction(SIGSEGV, &previousSegv, nullptr);
    ::sigaction(SIGBUS, &previousBus, nullptr);
  }
  guarding = on;
}

void SilenceBrokenConnectionLines() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 && x11->display()) XSetIOErrorHandler(IgnoreBrokenConnection);
}

}  // namespace forms::qt
