// The yardstick of bench/startup_time.sh: a Qt Widgets program that shows
// one plain window and nothing else, the least any windowed program on Qt
// pays at start-up.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal Qt");
  window.resize(509, 359);  // the wizard's client area
  window.show();
  return app.exec();
}
