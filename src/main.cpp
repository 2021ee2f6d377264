// Start-up runs as app::StartupSequence: the lock, the window, logging, the
// backend configuration, the preferences, the locator (which opens the local
// database), navigation memory, the version check's head start, crash
// reporting and the root view.

#include <QApplication>

#include "app/startup_sequence.h"
#include "core/accessibility/combo_box_accessibility.h"
#include "core/accessibility/glyph_accessibility.h"
#include "core/accessibility/scroll_area_accessibility.h"
#include "platform/process/process_signals.h"

int main(int argc, char** argv) {
  // First of all: a quit or a second start that comes while the toolkit
  // starts is kept for later, not the end of the process.
  tellwick::ProcessSignals::installHandlers();
  // The toolkit, with its accessibility tree on for the whole run.
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tellwick"));
  tellwick::installGlyphAccessibility();
  tellwick::installScrollAreaAccessibility();
  tellwick::installComboBoxAccessibility();

  tellwick::app::StartupSequence startup;
  QObject::connect(&startup, &tellwick::app::StartupSequence::finished, &app,
                   [](int exitCode) { QCoreApplication::exit(exitCode); });
  startup.start();
  // A second copy, or a quit during the synchronous steps, ends before the loop.
  if (startup.isFinished()) return startup.exitCode();
  const int exitCode = app.exec();
  startup.close();
  return startup.isFinished() ? startup.exitCode() : exitCode;
}
