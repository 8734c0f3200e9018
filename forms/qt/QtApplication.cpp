// The application object on Qt: QApplication, the message loop, system metrics, and the
// system's close request (SIGTERM) turned into a close of the main form.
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
#include <memory>

#include "forms/components/Application.h"
#include "forms/components/Backend.h"
#include "forms/qt/QtBackend.h"

namespace forms {
namespace {

int argc = 1;
char programName[] = "orvanta";
char* argv[] = {programName, nullptr};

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

void WatchTerminationSignal() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) return;
  terminationNotifier =
      std::make_unique<QSocketNotifier>(terminationPipe[0], QSocketNotifier::Read);
  QObject::connect(terminationNotifier.get(), &QSocketNotifier::activated, [] {
    char byte = 0;
    [[maybe_unused]] const auto got = ::read(terminationPipe[0], &byte, 1);
    if (Application) Application->HandleEndRequest();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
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

namespace qt {
QString ApplicationTitle() { return QGuiApplication::applicationName(); }
}  // namespace qt

void backend::InitializeApplication(const std::string& title) {
  if (application) return;
  qInstallMessageHandler(QuietMessages);
  application = std::make_unique<QApplication>(argc, argv);
  qt::ReleaseEarlyConnection();
  QGuiApplication::setDesktopFileName(QStringLiteral("orvanta"));
  // Windows are shown and hidden by the program; hiding the last one must not end it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  SetApplicationTitle(title);
  LoadToolkitTranslations();
  MapWindowsFonts();
  WatchTerminationSignal();
}

void backend::FinalizeApplication() {
  qt::EndStartingCover();
  terminationNotifier.reset();
  application.reset();
  toolkitTranslator.reset();
}

void backend::SetApplicationTitle(const std::string& title) {
  QGuiApplication::setApplicationName(title.empty() ? QStringLiteral("orvanta")
                                                    : qt::ToQString(title));
}

void backend::SetApplicationVersion(const std::string& version) {
  QCoreApplication::setApplicationVersion(qt::ToQString(version));
}

void backend::SetApplicationIcon(const Raster& icon) {
  const QImage image(reinterpret_cast<const uchar*>(icon.pixels.data()), icon.width, icon.height,
                     icon.width * 4, QImage::Format_ARGB32);
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));  // copies the pixels
}

void backend::RunMessageLoop() { QApplication::exec(); }

void backend::QuitMessageLoop() { QApplication::quit(); }

int backend::SystemMetric(int index) {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return 0;
  const QRect screen = primary->geometry();
  const QRect desktop = primary->virtualGeometry();
  switch (index) {
    case 0:
      return screen.width();
    case 1:
      return screen.height();
    case 76:
      return desktop.x();
    case 77:
      return desktop.y();
    case 78:
      return desktop.width();
    case 79:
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

xcb_connection_t* qt::XcbConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace forms
