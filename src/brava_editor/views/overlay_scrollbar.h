#pragma once

// The thin overlay scrollbar of the document views, painted over the right
// edge of the viewport in place of Qt's own: it fades in on a scroll or a
// hover and out after an idle time; its thumb can be dragged (without
// animation, kept inside the scroll range) and a press on its track pages
// by 0.8 of the viewport over 100 ms. A wheel turn over the track scrolls
// unless it would not move. Presses elsewhere go on to the document.
//
// Two looks: the desktop's (8 thick, the on-surface colour at a low alpha,
// darker on hover and while dragged) everywhere but iOS, whose thumb grows
// from 3 to 8 while pressed.

#include "brava_editor/views/document_context.h"
#include "brava_editor/views/scrollbar_fade.h"
#include "brava_editor/views/scrollbar_painter.h"

#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

namespace tellwick::editor {

class ScrollPosition;

enum class ScrollbarLook { desktop, ios };
ScrollbarLook scrollbarLookFor(TargetPlatform platform);

// The physics the bar asks whether the user may move the content.
struct ScrollbarPhysics {
  bool acceptsUserOffset = true;
};

class OverlayScrollbar final : public QWidget {
 public:
  static constexpr int kStripWidth = 30;
  static constexpr int kTrackPageMs = 100;
  static constexpr int kIosPressMs = 100;

  // Lies over the right edge of `viewport`; `position` is asked at every use.
  OverlayScrollbar(QWidget* viewport, std::function<ScrollPosition*()> position, ScrollbarLook look = ScrollbarLook::desktop,
                   GestureClock* clock = nullptr);
  ~OverlayScrollbar() override;

  ScrollbarLook look() const { return look_; }
  // Another look, with its own fade timing.
  void setLook(ScrollbarLook look);
  ScrollbarPhysics physics;
  // Lines of a wheel notch, in pixels each.
  int wheelLineStep = 40;

  // The painter as of now (its look and opacity brought up to date).
  const ScrollbarPainter& painter();
  ScrollbarFade& fade() { return fade_; }
  // The iOS thumb's growth, 0 at rest to 1 pressed.
  double pressGrowth() const;
  // Follows the viewport's size and the position's metrics.
  void sync();
  // Before the position in charge goes; `sync` takes the next one.
  void detachPosition();
  // The viewport's pixels, this bar's among them, moved by `dy` without the
  // bar: the next `sync` repaints the thumb drawn there, not the whole strip.
  void contentScrolled(int dy);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void applyLook();
  void onScrolled();
  void attachPosition();
  void dragTo(double y);
  void endDrag();
  // Repaints `area` of the bar with what lies under it.
  void repaintUnder(const QRegion& area);

  QPointer<QWidget> viewport_;
  std::function<ScrollPosition*()> position_;
  ScrollPosition* listened_ = nullptr;
  int listener_ = 0;
  ScrollbarLook look_;
  GestureClock* clock_;
  ScrollbarPainter painter_;
  ScrollbarFade fade_;
  QTimer frames_;
  std::optional<double> dragStart_;
  std::optional<double> lastDrag_;
  double thumbOffsetAtStart_ = 0;
  qint64 pressChangedAt_ = -1000000;
  bool pressed_ = false;
  // Where the thumb's pixels are in the backing store, from the paints so far,
  // and the thumb they show.
  QRegion thumbPixels_;
  std::optional<QRectF> shownThumb_;
};

}  // namespace tellwick::editor
