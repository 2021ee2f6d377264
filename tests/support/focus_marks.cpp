/*
 * Photographs the Tab stops of a screen with and without the focus and reports those whose two
 * pictures are identical, and separately reports the stops whose accessible name is blank. Both
 * checks share one rule for what counts as a stop. The picture check moves by real key events, so
 * it needs an active window and stops early without one.
 */
#include "support/focus_marks.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QWidget>

namespace tellwick::testing {

namespace {

bool isTabStopIn(const QWidget* root, const QWidget* w) {
  // A widget with a focus proxy is left out because the proxy takes the focus in its place.
  return w && w != root && root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
         w->isVisibleTo(root) && !w->focusProxy();
}

// The stop with a small margin, from its parent, so a ring drawn just
// outside the widget counts too.
QImage lookOf(QWidget* stop) {
  QWidget* parent = stop->parentWidget();
  if (!parent) return stop->grab().toImage();
  return parent->grab(stop->geometry().adjusted(-4, -4, 4, 4)).toImage();
}

QString describe(const QWidget* w) {
  return (w->accessibleName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') +
          w->objectName())
      .trimmed();
}

}  // namespace

QStringList tabStopsWithoutAFocusMark(QWidget* root, int limit) {
  QStringList missing;
  root->window()->activateWindow();
  if (!QTest::qWaitForWindowActive(root->window())) return {QStringLiteral("the window never became active")};
  QWidget* first = root->nextInFocusChain();
  while (first && first != root && !isTabStopIn(root, first)) first = first->nextInFocusChain();
  if (!first || first == root) return missing;
  first->setFocus(Qt::TabFocusReason);
  // Arrive by the keyboard, as some controls mark only keyboard focus.
  QTest::keyClick(first, Qt::Key_Tab);
  // Tab and then Backtab normally bring the focus back to the first stop, now with a keyboard
  // reason.
  if (QWidget* next = QApplication::focusWidget()) QTest::keyClick(next, Qt::Key_Backtab);
  QApplication::processEvents();
  QSet<QWidget*> seen;
  for (int i = 0; i < limit; ++i) {
    QWidget* stop = QApplication::focusWidget();
    // A stop seen before means the chain has come round.
    if (!stop || !root->isAncestorOf(stop) || seen.contains(stop)) break;
    seen.insert(stop);
    const QImage focused = lookOf(stop);
    stop->clearFocus();
    QApplication::processEvents();
    const QImage unfocused = lookOf(stop);
    // The focus goes back before Tab is pressed, so the walk continues from this stop.
    stop->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (focused == unfocused) missing << describe(stop);
    if (qEnvironmentVariableIsSet("TELLWICK_LIST_TAB_STOPS")) qInfo("tab stop: %s", qPrintable(describe(stop)));
    QTest::keyClick(stop, Qt::Key_Tab);
  }
  return missing;
}

QStringList unnamedTabStops(QWidget* root) {
  QStringList unnamed;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!isTabStopIn(root, w)) continue;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
    if (!node || node->text(QAccessible::Name).trimmed().isEmpty()) unnamed << describe(w);
  }
  return unnamed;
}

}  // namespace tellwick::testing
