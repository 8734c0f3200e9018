// The application object on Qt: QApplication, the message loop, system metrics, the system's
// end requests (SIGTERM, SIGHUP, SIGINT) turned into a close of the main form, and the end of
// the display under the program.
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QSocketNotifier>
#include <QThread>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "forms/Exceptions.h"
#include "forms/components/Application.h"
#include "forms/components/Backend.h"
#include "forms/components/Form.h"
#include "forms/components/Screen.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtDisplayChoice.h"
#include "forms/qt/QtHeadStart.h"
#include "forms/qt/QtQuietStart.h"

namespace forms {
namespace {

int argc = 1;
char programName[] = "orvanta";
char platformOption[] = "-platform";
std::string platformName;
char* argv[] = {programName, nullptr, nullptr, nullptr};

// An exception a handler raised while Qt delivered an event: Qt's frames must not be unwound,
// so it is kept, the loops are left, and RunMessageLoop raises it again; the first one wins.
std::exception_ptr pendingException;

void RaisePendingException() {
  if (!pendingException) return;
  std::exception_ptr error = pendingException;
  pendingException = nullptr;
  std::rethrow_exception(error);
}

class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      if (!pendingException) pendingException = std::current_exception();
      // exit(), not quit(): quitting first closes every window, which would run the close.
      QCoreApplication::exit(1);
      return false;
    }
  }
};

std::unique_ptr<QApplication> application;
std::unique_ptr<QTranslator> toolkitTranslator;
std::unique_ptr<QSocketNotifier> terminationNotifier;
int terminationPipe[2] = {-1, -1};

// Whether the message loop takes end requests yet (the notifier reads the pipe).
volatile std::sig_atomic_t loopTakesEndRequests = 0;

// The signal handler may only write to a pipe; the loop reads it and asks the application
// to end, which closes the main form the way the window manager's close button would. Before
// the loop can take it, nothing exists that a close would save, and the program ends at once.
void OnTerminationSignal(int) {
  if (!loopTakesEndRequests) ::_exit(0);
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(terminationPipe[1], &byte, 1);
}

// The loop's half of the end requests: the pipe watched, and from then on the requests go to
// the application.
void WatchTerminationSignals() {
  if (terminationPipe[0] < 0) return;  // no pipe to be had: a request still ends the program
  terminationNotifier =
      std::make_unique<QSocketNotifier>(terminationPipe[0], QSocketNotifier::Read);
  QObject::connect(terminationNotifier.get(), &QSocketNotifier::activated, [] {
    // Requests that came together are one request.
    char bytes[64];
    [[maybe_unused]] const auto got = ::recv(terminationPipe[0], bytes, sizeof bytes, MSG_DONTWAIT);
    if (Application) Application->HandleEndRequest();
  });
  loopTakesEndRequests = 1;
}

// Qt ends the process with exit() when its connection to the X server breaks (the server
// ended: the desktop session is over), from inside the message loop, while every form still
// lives. Going on with that exit would destroy the application object under them and crash,
// and lose the settings of this run. So the exit is met here, first of the exit handlers: the
// settings are saved as at a close, without any window, and the process ends at once, with
// the failure status Qt ends it with.
constexpr int kDisplayLostStatus = 1;

void OnExitDuringRun() {
  if (!application) return;  // the program's own end: the backend is gone by then
  xcb_connection_t* connection = qt::XcbConnection();
  if (connection && xcb_connection_has_error(connection)) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "orvanta: the connection to the X display \"%s\" broke\n",
                 display ? display : "");
    std::fflush(stderr);
  }
  if (Application) Application->HandleDisplayLost();
  std::_Exit(kDisplayLostStatus);
}

// The layouts name the Windows Japanese UI font; these machines have the IPA fonts.
void MapWindowsFonts() {
  QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐゴシック"),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic")});
  QFont::insertSubstitutions(QStringLiteral("MS PGothic"), {QStringLiteral("IPAPGothic")});
  QFont::insertSubstitutions(QString::fromUtf8("ＭＳ ゴシック"), {QStringLiteral("IPAGothic")});
  QFont::insertSubstitutions(QStringLiteral("Arial"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

// The program keeps no state but its settings file. The toolkit's file dialog keeps its own
// (the folders visited, where it was last) in a settings file of the toolkit's, shared by
// every program that uses the toolkit, and would start where any of them was last. The
// toolkit's per-user settings are therefore placed below a device file, where no folder can
// ever be made: nothing is read from there and nothing is written.
void KeepNoToolkitSettings() {
  const QString nowhere = QStringLiteral("/dev/null/orvanta-keeps-no-toolkit-settings");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

// The interface is Japanese, and so are the toolkit's own texts: the file dialog's title,
// labels and buttons, the standard context menu of a text field. Where the translations are
// not installed these stay in English.
void LoadToolkitTranslations() {
  toolkitTranslator = std::make_unique<QTranslator>();
  if (toolkitTranslator->load(QStringLiteral("qtbase_ja"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(toolkitTranslator.get());
  }
}

// The one line that says why the toolkit cannot go on: where the X display can no longer be
// reached (it ended during the start-up), the line the program gives for a missing display;
// else the first line of the toolkit's own message (a platform plugin that could not load for
// want of memory).
std::string FatalLine(const QString& message) {
  if (qt::ChosenDisplay().kind == qt::DisplayKind::kX11) {
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(probe) == 0;
    xcb_disconnect(probe);
    if (!reachable) return qt::UnreachableDisplayLine(std::getenv("DISPLAY"));
  }
  const std::string text = message.toLocal8Bit().toStdString();
  if (text.empty()) return "the window system could not start";
  return "the window system cannot go on: " + text.substr(0, text.find('\n'));
}

// The line for a start that the display's end cut short.
std::string DisplayGoneDuringStart() { return FatalLine(QString()); }

// The program shows nothing but its windows: Qt's own diagnostics (a missing runtime folder,
// a font fallback) are not for the user's terminal. A fatal one ends the program as a missing
// display does, with one line and status 1, not with Qt's abort() and a core file; the
// settings are saved first where a close would save them.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) return;
  qt::QuietToolkitStart::RestoreErrors();
  std::fprintf(stderr, "orvanta: %s\n", FatalLine(message).c_str());
  std::fflush(stderr);
  const QCoreApplication* core = QCoreApplication::instance();
  if (Application && core && QThread::currentThread() == core->thread()) {
    Application->HandleDisplayLost();
  }
  std::_Exit(kDisplayLostStatus);
}

// A resource limit the program cannot start under: the soft limit is raised to `needed` where
// the hard one allows, else the start-up says in one line what is missing. `unit` is what
// `ulimit` counts the limit in (1, or 1024 bytes named " KiB").
void RequireLimit(int resource, rlim_t needed, rlim_t unit, const char* unitName,
                  const char* what, const char* option) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= needed) {
    return;
  }
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= needed) {
    limit.rlim_cur = needed;
    if (::setrlimit(resource, &limit) == 0) return;
  }
  throw Exception(std::string("too ") + what + " allowed: " +
                  std::to_string(limit.rlim_max / unit) + unitName + " (" + option +
                  "), the program needs " + std::to_string(needed / unit));
}

// The open files the program needs at most: the X connections, the toolkit's event loop and
// fonts, the picture being decoded and the save's files, with room to spare. Below that (ulimit
// -n) the toolkit fails in ways it cannot report (a message box that never shows, a save that
// cannot open its files).
constexpr rlim_t kOpenFilesNeeded = 32;

// The address space the program needs at least: the toolkit and its libraries, the helper
// threads' stacks (the toolkit's desktop-bus thread among them) and a picture's screen raster,
// with room to spare. A little below that the toolkit neither starts nor fails: a helper
// thread it waits for dies for want of memory and the start-up waits for ever, deaf to every
// signal.
constexpr rlim_t kAddressSpaceNeeded = rlim_t{192} << 20;

// What the start-up asks for first, so that it can say what is missing.
void RequireLimits() {
  RequireLimit(RLIMIT_NOFILE, kOpenFilesNeeded, 1, "", "few open files", "ulimit -n");
  RequireLimit(RLIMIT_AS, kAddressSpaceNeeded, 1024, " KiB", "little address space", "ulimit -v");
}

}  // namespace

// SIGTERM (the system or a user ends the program), SIGHUP (its terminal or session closed)
// and SIGINT (Ctrl+C in the terminal that started it) are requests to end: the program closes
// and saves its settings. A signal its starter set to be ignored (nohup) stays ignored; other
// signals keep their usual meaning.
void backend::WatchEndRequests() {
  static bool watched = false;
  if (std::exchange(watched, true)) return;
  // A save that meets the file size limit (ulimit -f) fails and says so, instead of the
  // program being killed half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  // Without a pipe (no descriptor left) a request still ends the program, without a save.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) {
    terminationPipe[0] = terminationPipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void backend::InitializeApplication(const std::string& title) {
  if (application) return;
  WatchEndRequests();
  RequireLimits();
  const qt::DisplayChoice& display = qt::ChosenDisplay();
  if (display.kind == qt::DisplayKind::kNone) throw ENoDisplay(display.missing);
  // Qt would abort the process (and leave a core file) when it cannot reach the display.
  if (display.kind == qt::DisplayKind::kX11) qt::RequireDisplay();
  argc = 1;  // Qt takes its own options out of the arguments: they are laid anew each time
  if (!display.qtPlatform.empty()) {
    platformName = display.qtPlatform;
    argv[argc++] = platformOption;
    argv[argc++] = platformName.data();
  }
  qInstallMessageHandler(QuietMessages);
  KeepNoToolkitSettings();
  qt::GuardStartAgainstLostDisplay(display.kind == qt::DisplayKind::kX11);
  {
    const qt::QuietToolkitStart quiet(&DisplayGoneDuringStart);
    application = std::make_unique<GuardedApplication>(argc, argv);
  }
  qt::SilenceBrokenConnectionLines();
  // Registered after everything QApplication set up, so it runs before their clean-up.
  static const bool exitWatched = std::atexit(OnExitDuringRun) == 0;
  (void)exitWatched;
  qt::QtIsUp();
  QGuiApplication::setDesktopFileName(QStringLiteral("orvanta"));
  // Windows are shown and hidden by the program; hiding the last one must not end it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  SetApplicationTitle(title);
  LoadToolkitTranslations();
  MapWindowsFonts();
  WatchTerminationSignals();
}

void backend::ChooseDisplay() { qt::DecideDisplay(); }

void backend::FinalizeApplication() {
  qt::EndStartingCover();
  terminationNotifier.reset();
  application.reset();
  toolkitTranslator.reset();
}

void backend::SetApplicationTitle(const std::string& title) {
  QGuiApplication::setApplicationName(qt::ToQString(title));
}

void backend::SetApplicationVersion(const std::string& version) {
  QCoreApplication::setApplicationVersion(qt::ToQString(version));
}

void backend::SetApplicationIcon(const Raster& icon) {
  const QImage image(reinterpret_cast<const uchar*>(icon.pixels.data()), icon.width, icon.height,
                     icon.width * 4, QImage::Format_ARGB32);
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));  // copies the pixels
}

void backend::RunMessageLoop() {
  // The start is over.
  qt::GuardStartAgainstLostDisplay(false);
  RaisePendingException();  // one raised before the loop (by an event sent at once)
  QApplication::exec();
  RaisePendingException();
}

void backend::QuitMessageLoop() { QApplication::quit(); }

int backend::SystemMetric(int index) {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return 0;
  const QRect screen = primary->geometry();
  const QRect desktop = primary->virtualGeometry();
  switch (index) {
    case SM_CXSCREEN:
      return screen.width();
    case SM_CYSCREEN:
      return screen.height();
    case SM_XVIRTUALSCREEN:
      return desktop.x();
    case SM_YVIRTUALSCREEN:
      return desktop.y();
    case SM_CXVIRTUALSCREEN:
      return desktop.width();
    case SM_CYVIRTUALSCREEN:
      return desktop.height();
    default:
      return 0;
  }
}

TRect backend::PrimaryMonitor() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return {};
  const QRect screen = primary->geometry();
  return {screen.left(), screen.top(), screen.left() + screen.width(),
          screen.top() + screen.height()};
}

double backend::DevicePixelRatio() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->devicePixelRatio() : 1.0;
}

// Qt scales every window by its screen's device pixel ratio: forms stay in the units they
// were made in, 96 per inch.
int backend::ScreenPixelsPerInch() { return TForm::kDesignPixelsPerInch; }

xcb_connection_t* qt::XcbConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace forms
