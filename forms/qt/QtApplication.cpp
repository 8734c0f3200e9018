// The application object on Qt: QApplication, the message loop, system metrics, the system's
// end requests (SIGTERM, SIGHUP, SIGINT) turned into a close of the main form, and the end of
// the display under the program.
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
#include <QSocketNotifier>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "forms/Exceptions.h"
#include "forms/components/Application.h"
#include "forms/components/Backend.h"
#include "forms/components/Form.h"
#include "forms/components/Screen.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtDisplayChoice.h"
#include "forms/qt/QtHeadStart.h"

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

// The signal handler may only write to a pipe; the loop reads it and asks the application
// to end, which closes the main form the way the window manager's close button would.
void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(terminationPipe[1], &byte, 1);
}

// SIGTERM (the system or a user ends the program), SIGHUP (its terminal or session closed)
// and SIGINT (Ctrl+C in the terminal that started it) are requests to end: the program closes
// and saves its settings. A signal its starter set to be ignored (nohup) stays ignored; other
// signals keep their usual meaning.
void WatchTerminationSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) return;
  terminationNotifier =
      std::make_unique<QSocketNotifier>(terminationPipe[0], QSocketNotifier::Read);
  QObject::connect(terminationNotifier.get(), &QSocketNotifier::activated, [] {
    // Requests that came together are one request.
    char bytes[64];
    [[maybe_unused]] const auto got = ::recv(terminationPipe[0], bytes, sizeof bytes, MSG_DONTWAIT);
    if (Application) Application->HandleEndRequest();
  });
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

// Qt ends the process with exit() when its connection to the X server breaks (the server
// ended: the desktop session is over), from inside the message loop, while every form still
// lives. Going on with that exit would destroy the application object under them and crash,
// and lose the settings of this run. So the exit is met here, first of the exit handlers: the
// settings are saved as at a close, without any window, and the process ends at once, with
// the failure status Qt ends it with.
constexpr int kDisplayLostStatus = 1;

void OnExitDuringRun() {
  if (!application) return;  // the program's own end: the backend is gone by then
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

// The program shows nothing but its windows: Qt's own diagnostics (a missing runtime folder,
// a font fallback) are not for the user's terminal. Fatal ones still end the process.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::abort();
  }
}

}  // namespace

void backend::InitializeApplication(const std::string& title) {
  if (application) return;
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
  application = std::make_unique<GuardedApplication>(argc, argv);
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
