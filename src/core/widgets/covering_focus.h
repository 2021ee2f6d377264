#pragma once

// Keeps the keyboard inside a page laid over the rest of its window: Tab and
// Shift+Tab cycle through the page's own controls, and a focus that wanders
// behind it (a timer's setFocus, a click that slipped through) comes back.
// The controls under the page are out of the Tab order while it shows.
// A layer raised over the page (a dialog over it) keeps its own focus.

#include <QObject>
#include <QPointer>

class QWidget;

namespace tellwick {

class CoveringFocus : public QObject {
  Q_OBJECT

 public:
  // Watches `page` for as long as it lives; focuses its first control once
  // it shows.
  explicit CoveringFocus(QWidget* page);
  ~CoveringFocus() override;

  // The page's controls that Tab reaches, in the window's focus order.
  QList<QWidget*> stops() const;
  // Tab's step within the page, for its focusNextPrevChild; false without stops.
  bool moveFocus(bool next);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool covers(const QWidget* widget) const;
  void focusStop(int step);

  QWidget* page_;
  QPointer<QWidget> last_;
};

}  // namespace tellwick
