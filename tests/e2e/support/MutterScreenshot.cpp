// Mutter's own picture of its output, through its screen-cast interface: a cast of the whole
// output goes to PipeWire, and one frame of it is taken with GStreamer. The cast belongs to
// the D-Bus connection that made it, so one process makes it, takes the frame and ends it.
// Usage:
//   e2e_mutter_screenshot <session bus address> <width> <height> <picture.png>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.ScreenCast");

class StreamWatcher : public QObject {
  Q_OBJECT
 public:
  quint32 node = 0;
  QEventLoop loop;
 public Q_SLOTS:
  void Added(quint32 id) {
    node = id;
    loop.quit();
  }
};

int Fail(const QString& what) {
  std::fprintf(stderr, "%s\n", qPrintable(what));
  return 1;
}

}  // namespace

// A tool of the tests, not the program: the toolkit's D-Bus module keeps a few objects to the
// end, and under the sanitizers a leak report would fail the screenshot it has just taken.
extern "C" int __lsan_is_turned_off() { return 1; }

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <session bus address> <width> <height> <picture.png>\n",
                 argv[0]);
    return 2;
  }
  QDBusConnection bus =
      QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("mutter"));
  if (!bus.isConnected()) return Fail(QStringLiteral("cannot reach the session bus"));
  QDBusInterface casts(kService, QStringLiteral("/org/gnome/Mutter/ScreenCast"), kService, bus);
  const QDBusReply<QDBusObjectPath> session =
      casts.call(QStringLiteral("CreateSession"), QVariantMap{});
  if (!session.isValid()) return Fail(session.error().message());
  QDBusInterface control(kService, session.value().path(), kService + QStringLiteral(".Session"),
                         bus);
  const QDBusReply<QDBusObjectPath> stream =
      control.call(QStringLiteral("RecordArea"), 0, 0, QString::fromLocal8Bit(argv[2]).toInt(),
                   QString::fromLocal8Bit(argv[3]).toInt(), QVariantMap{});
  if (!stream.isValid()) return Fail(stream.error().message());
  StreamWatcher watcher;
  bus.connect(kService, stream.value().path(), kService + QStringLiteral(".Stream"),
              QStringLiteral("PipeWireStreamAdded"), &watcher, SLOT(Added(quint32)));
  const QDBusMessage started = control.call(QStringLiteral("Start"));
  if (started.type() == QDBusMessage::ErrorMessage) return Fail(started.errorMessage());
  // Bounded well within the test's wait for this program, so that a look that fails leaves
  // time for another.
  QTimer::singleShot(4000, &watcher.loop, &QEventLoop::quit);
  watcher.loop.exec();
  if (watcher.node == 0) return Fail(QStringLiteral("the cast gave no PipeWire stream"));
  QProcess grab;
  grab.setProcessChannelMode(QProcess::ForwardedChannels);
  grab.start(QStringLiteral("gst-launch-1.0"),
             {QStringLiteral("-q"), QStringLiteral("pipewiresrc"),
              QStringLiteral("path=%1").arg(watcher.node), QStringLiteral("num-buffers=1"),
              QStringLiteral("!"), QStringLiteral("videoconvert"), QStringLiteral("!"),
              QStringLiteral("pngenc"), QStringLiteral("!"), QStringLiteral("filesink"),
              QStringLiteral("location=%1").arg(QString::fromLocal8Bit(argv[4]))});
  const bool grabbed = grab.waitForFinished(8000) && grab.exitStatus() == QProcess::NormalExit &&
                       grab.exitCode() == 0;
  if (!grabbed) grab.kill();
  control.call(QStringLiteral("Stop"));
  return grabbed ? 0 : Fail(QStringLiteral("no frame came from the cast"));
}

#include "MutterScreenshot.moc"
