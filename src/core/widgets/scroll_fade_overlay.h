#pragma once

// Fades the left and right edges of a sideways-scrolling area while more of
// it lies beyond them. The caller owns the scroll bar that drives the area
// (for a table, its horizontal scroll bar) and may swap it; the fades always
// blend into the theme's surface colour.

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include "core/widgets/horizontal_scroll_hint.h"

namespace tellwick {

class ScrollFadeOverlay : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `child`, not of `controller`.
  ScrollFadeOverlay(QScrollBar* controller, QWidget* child, int fadeWidth = 24, QWidget* parent = nullptr);

  QScrollBar* controller() const { return controller_; }
  // Follows `controller` from now on and leaves the old one alone.
  void setController(QScrollBar* controller);

  QWidget* child() const { return child_; }
  const EdgeFades& fades() const { return fades_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class Fade;
  void listen();
  void recomputeSoon();
  void recompute();
  void placeFades();

  QPointer<QScrollBar> controller_;
  QMetaObject::Connection valueConnection_;
  QMetaObject::Connection rangeConnection_;
  QPointer<QWidget> child_;
  int fadeWidth_;
  EdgeFades fades_;
  Fade* startFade_ = nullptr;
  Fade* endFade_ = nullptr;
};

}  // namespace tellwick
