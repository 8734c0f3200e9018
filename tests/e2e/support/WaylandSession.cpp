// Headless Wayland compositors with XWayland, each started the way that works on a bare
// machine without a GPU, and the way each one gives its own picture of the output.
// Qt's headers go before Xlib's, which the session's header brings.
#include <QImage>
// clang-format off
#include "support/WaylandSession.h"
// clang-format on

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/WindowActions.h"
#include "support/WindowManager.h"

namespace forms::e2e {
namespace {

namespace fs = std::filesystem;

// Sway refuses to run as root; it runs as this user then, as a user's session would.
constexpr uid_t kUnprivilegedUser = 65534;  // nobody

constexpr Millis kCompositorTimeout{30000};

bool DropsRoot(Compositor compositor) { return compositor == Compositor::kSway && getuid() == 0; }

std::string UserName() {
  const passwd* entry = getpwuid(getuid());
  return entry ? entry->pw_name : "root";
}

// XWayland puts its socket in /tmp/.X11-unix; made by an unprivileged XWayland it would be
// that user's alone, as it never is on a desktop.
void EnsureXSocketFolder() {
  const fs::path folder = "/tmp/.X11-unix";
  if (fs::exists(folder)) return;
  fs::create_directory(folder);
  chmod(folder.c_str(), 01777);
}

// An X server that was killed leaves its lock and socket behind, which would hold its display
// number for good.
void RemoveStaleDisplay(const std::string& display) {
  if (display.size() < 2 || display[0] != ':') return;
  const std::string number = display.substr(1);
  const fs::path lock = "/tmp/.X" + number + "-lock";
  std::ifstream in(lock);
  long pid = 0;
  if (!(in >> pid) || pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0) return;
  std::error_code ignored;
  fs::remove(lock, ignored);
  fs::remove("/tmp/.X11-unix/X" + number, ignored);
}

// The session's first program: it tells the test what the compositor gave the session, and
// lets the test's user onto XWayland (its user's alone otherwise). Started by Mutter ("cast"),
// it also starts PipeWire with its session manager, through which Mutter casts its output, and
// stays.
std::string ReportScript(const std::string& user) {
  // WirePlumber needs PipeWire up to link the cast to its reader: it starts once PipeWire's socket
  // is there, and the session is announced after both.
  return "#!/bin/sh\n"
         "xhost +si:localuser:" +
         user + " >/dev/null 2>&1\n" + R"(
if [ "$1" = cast ]; then
  pipewire &
  for i in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.1; done
  wireplumber &
  sleep 1
fi
printf '%s\n%s\n%s\n%s\n%s\n' "$DISPLAY" "$WAYLAND_DISPLAY" "$DBUS_SESSION_BUS_ADDRESS" \
  "$SWAYSOCK" "$XAUTHORITY" > "$XDG_RUNTIME_DIR/session.new"
mv "$XDG_RUNTIME_DIR/session.new" "$XDG_RUNTIME_DIR/session"
[ "$1" = cast ] && exec sleep 86400
)";
}

void WriteText(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

}  // namespace

WaylandSession::WaylandSession(const WaylandSpec& spec, int width, int height)
    : compositor_(spec.compositor), width_(width), height_(height) {
  const Compositor compositor = spec.compositor;
  EnsureXSocketFolder();
  // The compositor's user must reach its runtime folder and configuration here.
  fs::permissions(folder_.path(), fs::perms(0755));
  runtime_ = folder_.path() / "runtime";
  fs::create_directory(runtime_);
  fs::permissions(runtime_, fs::perms(0700));
  if (DropsRoot(compositor) && chown(runtime_.c_str(), kUnprivilegedUser, kUnprivilegedUser) != 0) {
    throw std::runtime_error("cannot give the runtime folder to the compositor's user");
  }
  const fs::path report = folder_.path() / "report.sh";
  WriteText(report, ReportScript(UserName()), fs::perms(0755));
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string sway_config = "xwayland enable\noutput * mode " + size +
                                  " bg #336699 solid_color\nexec " + report.string() + "\n";
  WriteText(folder_.path() / "sway.conf", sway_config, fs::perms(0644));
  const std::string weston_config =
      "[shell]\npanel-position=none\nbackground-color=0xff336699\n[autolaunch]\npath=" +
      report.string() + "\n";
  WriteText(folder_.path() / "weston.ini", weston_config, fs::perms(0644));
  if (spec.without_decorations) {
    // A decoration plugin that does not exist: KWin then draws none.
    fs::create_directories(runtime_ / ".config");
    WriteText(runtime_ / ".config" / "kwinrc", "[org.kde.kdecoration2]\nlibrary=none\n",
              fs::perms(0644));
  }
  if (compositor == Compositor::kKWin) {
    // The installed binary carries a file capability, which a container may forbid to
    // execute; a copy carries none.
    fs::copy_file(FindInPath("kwin_wayland"), folder_.path() / "kwin_wayland");
  }
  std::vector<std::string> argv{FindInPath("setsid")};
  for (const std::string& arg : Command(width, height)) argv.push_back(arg);
  process_ = std::make_unique<ChildProcess>(argv, folder_.path(), folder_.path() / "stdout.txt",
                                            folder_.path() / "stderr.txt", CompositorEnvironment());
  const fs::path session = runtime_ / "session";
  const bool up =
      PollUntil(kCompositorTimeout, [&] { return fs::exists(session) || !process_->IsRunning(); });
  if (!up || !fs::exists(session)) {
    const std::string log = Log();
    Stop();
    throw std::runtime_error("the compositor did not start its session:\n" + log);
  }
  std::ifstream in(session);
  std::getline(in, x_display_);
  std::getline(in, wayland_display_);
  std::getline(in, bus_address_);
  std::getline(in, sway_socket_);
  std::getline(in, x_authority_);
  if (x_display_.empty() || wayland_display_.empty()) {
    const std::string log = Log();
    Stop();
    throw std::runtime_error("the compositor's session has no XWayland or no Wayland socket:\n" +
                             log);
  }
}

WaylandSession::~WaylandSession() { Stop(); }

std::vector<std::string> WaylandSession::Command(int width, int height) const {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string report = (folder_.path() / "report.sh").string();
  switch (compositor_) {
    case Compositor::kSway: {
      std::vector<std::string> argv;
      if (DropsRoot(compositor_)) {
        const std::string id = std::to_string(kUnprivilegedUser);
        argv = {FindInPath("setpriv"), "--reuid=" + id, "--regid=" + id, "--clear-groups"};
      }
      argv.push_back(FindInPath("sway"));
      argv.push_back("-c");
      argv.push_back((folder_.path() / "sway.conf").string());
      return argv;
    }
    case Compositor::kKWin:
      return {FindInPath("dbus-run-session"),
              "--",
              (folder_.path() / "kwin_wayland").string(),
              "--virtual",
              "--xwayland",
              "--width",
              std::to_string(width),
              "--height",
              std::to_string(height),
              report};
    case Compositor::kMutter:
      return {FindInPath("dbus-run-session"),
              "--",
              FindInPath("mutter"),
              "--wayland",
              "--headless",
              "--virtual-monitor",
              size,
              "--",
              report,
              "cast"};
    case Compositor::kWeston:
      return {FindInPath("weston"),
              "--backend=headless-backend.so",
              "--use-pixman",
              "--xwayland",
              "--debug",
              "--width=" + std::to_string(width),
              "--height=" + std::to_string(height),
              "--config=" + (folder_.path() / "weston.ini").string()};
  }
  return {};
}

std::vector<EnvironmentChange> WaylandSession::CompositorEnvironment() const {
  std::vector<EnvironmentChange> changes{{"XDG_RUNTIME_DIR", runtime_.string()},
                                         {"HOME", runtime_.string()},
                                         {"XDG_CONFIG_HOME", (runtime_ / ".config").string()},
                                         {"DISPLAY", std::nullopt},
                                         {"WAYLAND_DISPLAY", std::nullopt},
                                         {"XDG_SESSION_TYPE", "wayland"},
                                         {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                                         {"QT_QPA_PLATFORM", std::nullopt},
                                         // No GPU: every compositor draws in software.
                                         {"WLR_BACKENDS", "headless"},
                                         {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                         {"WLR_RENDERER", "pixman"},
                                         // KWin's screenshots need its OpenGL
                                         // compositing: Mesa's software renderer.
                                         {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                         // The test asks KWin for its pictures.
                                         {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"}};
  return changes;
}

std::vector<EnvironmentChange> WaylandSession::Environment() const {
  std::vector<EnvironmentChange> changes{{"XDG_SESSION_TYPE", "wayland"},
                                         {"WAYLAND_DISPLAY", wayland_display_},
                                         {"DISPLAY", x_display_},
                                         {"XDG_RUNTIME_DIR", runtime_.string()}};
  // Mutter's XWayland asks for its cookie (the test's own connections are let in by user).
  if (!x_authority_.empty()) changes.push_back({"XAUTHORITY", x_authority_});
  return changes;
}

void WaylandSession::Run(const std::vector<std::string>& argv) const {
  const fs::path log = folder_.path() / "tool.txt";
  std::vector<EnvironmentChange> environment = Environment();
  environment.push_back({"SWAYSOCK", sway_socket_});
  ChildProcess tool(argv, folder_.path(), log, log, environment);
  const auto status = tool.WaitForExit();
  if (!status || !status->ExitedWithZero()) {
    throw std::runtime_error(argv[0] + " failed: " + ReadWholeFile(log));
  }
}

OutputPicture WaylandSession::Screenshot(std::string* error) const {
  try {
    const fs::path shot = folder_.path() / "screenshot.png";
    std::error_code ignored;
    fs::remove(shot, ignored);
    switch (compositor_) {
      case Compositor::kSway:
        Run({FindInPath("grim"), shot.string()});
        break;
      case Compositor::kKWin:
        Run({KWIN_SCREENSHOT_PROGRAM, bus_address_, shot.string()});
        break;
      case Compositor::kMutter:
        Run({MUTTER_SCREENSHOT_PROGRAM, bus_address_, std::to_string(width_),
             std::to_string(height_), shot.string()});
        break;
      case Compositor::kWeston: {
        // Weston's screenshooter (allowed by --debug) saves into the folder it runs in.
        const fs::path shots = folder_.path() / "weston-shots";
        fs::remove_all(shots, ignored);
        fs::create_directory(shots);
        const fs::path log = folder_.path() / "tool.txt";
        ChildProcess tool({FindInPath("weston-screenshooter")}, shots, log, log, Environment());
        const auto status = tool.WaitForExit();
        if (!status || !status->ExitedWithZero()) {
          throw std::runtime_error("weston-screenshooter failed: " + ReadWholeFile(log));
        }
        for (const auto& entry : fs::directory_iterator(shots)) fs::rename(entry.path(), shot);
        break;
      }
    }
    const QImage image =
        QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) throw std::runtime_error("the screenshot cannot be read");
    OutputPicture picture{image.width(), image.height(), {}};
    picture.pixels.reserve(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        picture.pixels.push_back({static_cast<std::uint8_t>(qRed(row[x])),
                                  static_cast<std::uint8_t>(qGreen(row[x])),
                                  static_cast<std::uint8_t>(qBlue(row[x]))});
      }
    }
    return picture;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return {};
  }
}

void WaylandSession::RequestClose(const XConnection& x, Window window, unsigned long pid) const {
  if (compositor_ == Compositor::kSway) {
    // Sway's own close (its kill command, bound to Mod+Shift+q).
    Run({FindInPath("swaymsg"), "[pid=" + std::to_string(pid) + "] kill"});
    return;
  }
  // The others are XWayland's window manager too, and close on the EWMH request.
  RequestCloseViaWindowManager(x, window);
}

::testing::AssertionResult WaylandSession::Activate(const XConnection& x, Window window) const {
  if (compositor_ != Compositor::kSway) return ActivateWindow(x, window);
  // Sway takes no activation request from an X11 client (its focus_on_window_activation is
  // "urgent"): it is asked itself, by the window's X11 id.
  Run({FindInPath("swaymsg"), "[id=" + std::to_string(window) + "] focus"});
  return WaitForFocusIn(x, window);
}

std::string WaylandSession::Log() const {
  return "its stderr:\n" + ReadWholeFile(folder_.path() / "stderr.txt") + "its stdout:\n" +
         ReadWholeFile(folder_.path() / "stdout.txt");
}

void WaylandSession::Stop() {
  if (!process_) return;
  process_->StopGroup();
  process_.reset();
  RemoveStaleDisplay(x_display_);
}

Rgb OutputPicture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  return pixels[static_cast<std::size_t>(y) * width + x];
}

bool OutputPicture::Save(const std::string& path) const {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb pixel = At(x, y);
      image.setPixel(x, y, qRgb(pixel.r, pixel.g, pixel.b));
    }
  }
  return image.save(QString::fromStdString(path));
}

double ShareNotShowing(const OutputPicture& picture, const Rect& area, Rgb colour) {
  if (picture.Empty() || area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 ||
      area.x + area.width > picture.width || area.y + area.height > picture.height) {
    return 1.0;
  }
  long other = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) other += picture.At(x, y) != colour;
  }
  return static_cast<double>(other) / (static_cast<double>(area.width) * area.height);
}

}  // namespace forms::e2e
