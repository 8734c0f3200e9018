// The toolkit's floor: a bare Qt 6 window, frameless and top-most, over the whole screen,
// painting black.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <csignal>

class BlackWindow : public QWidget {
 public:
  BlackWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  BlackWindow window;
  window.setGeometry(QGuiApplication::primaryScreen()->geometry());
  window.show();
  return application.exec();
}
