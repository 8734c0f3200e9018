// A window another program opens later, on the platform QT_QPA_PLATFORM names (a Wayland
// window, or an X11 one through XWayland): plain red, 400 x 300, titled as its first argument.
// It writes "exposed" on stdout once it paints, which it does once the compositor shows it.
#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <cstdio>

namespace {

class LaterWindow : public QWidget {
 protected:
  // The first paint comes once the compositor has shown the window.
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (told_) return;
    told_ = true;
    std::printf("exposed\n");
    std::fflush(stdout);
  }

 private:
  bool told_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  LaterWindow window;
  window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("later"));
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::red);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  window.resize(400, 300);
  window.show();
  return QApplication::exec();
}
