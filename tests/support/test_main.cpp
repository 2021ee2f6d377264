#include "support/test_support.h"

#include "core/accessibility/glyph_accessibility.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

namespace tellwick::testing {

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace tellwick::testing

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // Every folder the application would touch lives under one throw-away root.
  QTemporaryDir home;
  // No test reaches beyond this computer, even one that forgets its test server.
  qputenv("TELLWICK_LOOPBACK_ONLY", "1");
  qputenv("TELLWICK_DATA_ROOT", home.path().toUtf8());
  QApplication app(argc, argv);
  // As the application does: icon glyphs carry no name for readers.
  tellwick::installGlyphAccessibility();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
