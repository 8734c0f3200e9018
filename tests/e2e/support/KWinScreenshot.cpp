// KWin's own picture of its output, through its D-Bus screenshot interface: the image comes
// back raw through a pipe, with its size and format in the reply. Usage:
//   e2e_kwin_screenshot <session bus address> <picture.png>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QVariantMap>
#include <cstdio>

namespace {

QByteArray ReadToEnd(int fd) {
  QByteArray data;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    data.append(buffer, static_cast<qsizetype>(got));
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <session bus address> <picture.png>\n", argv[0]);
    return 2;
  }
  QDBusConnection bus =
      QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("kwin"));
  if (!bus.isConnected()) {
    std::fprintf(stderr, "cannot reach the session bus %s\n", argv[1]);
    return 1;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return 1;
  QDBusInterface screenshots(QStringLiteral("org.kde.KWin"),
                             QStringLiteral("/org/kde/KWin/ScreenShot2"),
                             QStringLiteral("org.kde.KWin.ScreenShot2"), bus);
  const QVariantMap options{{QStringLiteral("native-resolution"), true}};
  QDBusReply<QVariantMap> reply;
  {
    // KWin writes the pixels on its own thread and closes its end when done: no copy of the
    // write end may stay open here.
    const QDBusUnixFileDescriptor writeEnd(ends[1]);
    ::close(ends[1]);
    reply = screenshots.call(QStringLiteral("CaptureWorkspace"), options,
                             QVariant::fromValue(writeEnd));
  }
  const QByteArray pixels = ReadToEnd(ends[0]);
  ::close(ends[0]);
  if (!reply.isValid()) {
    std::fprintf(stderr, "%s\n", qPrintable(reply.error().message()));
    return 1;
  }
  const QVariantMap results = reply.value();
  const int width = results.value(QStringLiteral("width")).toInt();
  const int height = results.value(QStringLiteral("height")).toInt();
  const int stride = results.value(QStringLiteral("stride")).toInt();
  const auto format = static_cast<QImage::Format>(results.value(QStringLiteral("format")).toInt());
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<qsizetype>(stride) * height) {
    std::fprintf(stderr, "a picture of %dx%d came with %lld bytes\n", width, height,
                 static_cast<long long>(pixels.size()));
    return 1;
  }
  const QImage picture(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride,
                       format);
  return picture.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
