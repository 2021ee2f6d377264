#pragma once

// What the editor's viewport shows after the repaints its changes asked for,
// against a full repaint of the same state, both read from the window's
// backing store. The caret (it blinks on a timer) and the overlay bar (it
// fades) are blanked in both.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdlib>

#include "brava_editor/presentation/caret_overlay.h"
#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/document_scrollable.h"
#include "brava_editor/views/overlay_scrollbar.h"

namespace tellwick::editor::paint_check {

inline QImage viewportAsStored(QWidget* viewport) {
  QWidget* window = viewport->window();
  const QPoint at = viewport->mapTo(window, QPoint(0, 0));
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

inline void blankUnsteady(QImage& image, BravaEditor& editor) {
  QPainter painter(&image);
  QWidget* viewport = editor.view().viewport();
  const double offset = editor.view().scrollOffset();
  for (const ContentLayerPtr& layer : editor.overlays()) {
    if (const auto caret = std::dynamic_pointer_cast<CaretDocumentOverlay>(layer)) {
      if (const auto rect = caret->caretRect()) {
        painter.fillRect(rect->translated(0, -offset).adjusted(-3, -3, 3, 3), Qt::magenta);
      }
    }
  }
  for (QObject* child : viewport->children()) {
    if (auto* bar = dynamic_cast<OverlayScrollbar*>(child)) painter.fillRect(bar->geometry(), Qt::magenta);
  }
}

// Pixels the window moved by a fractional scroll offset keep the anti-aliasing
// they were painted with, a few levels off a fresh paint at the new offset; a
// missed repaint differs by far more (a glyph, a box, a selection).
constexpr int kShadeTolerance = 6;

inline bool sameShade(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= kShadeTolerance && std::abs(qGreen(a) - qGreen(b)) <= kShadeTolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= kShadeTolerance;
}

inline ::testing::AssertionResult paintedAsAFullRepaint(BravaEditor& editor) {
  QWidget* viewport = editor.view().viewport();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  // A scroll into view is animated, a frame a tick: it is taken to its end at
  // once, so the compare never falls between two of its frames.
  if (ScrollPosition* position = editor.view().scrollPosition(); position && position->isAnimating()) {
    position->animateTo(position->destinationPixels(), 0, QEasingCurve());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Frames the changes asked for may still be due on a timer (a busy machine
  // runs them later): take the store once it stops changing. A repaint that
  // was never asked for never comes, so this hides none.
  QImage painted = viewportAsStored(viewport);
  for (int round = 0; round < 40; ++round) {
    QThread::msleep(5);
    QApplication::processEvents();
    QImage again = viewportAsStored(viewport);
    if (again == painted) break;
    painted = std::move(again);
  }
  viewport->repaint();
  QImage full = viewportAsStored(viewport);
  if (painted.isNull() || full.isNull()) return ::testing::AssertionFailure() << "the backing store cannot be read";
  blankUnsteady(painted, editor);
  blankUnsteady(full, editor);
  if (painted == full) return ::testing::AssertionSuccess();
  int differing = 0;
  QRect where;
  for (int y = 0; y < full.height(); ++y) {
    for (int x = 0; x < full.width(); ++x) {
      if (sameShade(painted.pixel(x, y), full.pixel(x, y))) continue;
      ++differing;
      where |= QRect(x, y, 1, 1);
    }
  }
  // A few scattered pixels are the anti-aliased edges of a rule or a box that
  // a partial repaint blends twice where its clip cuts through them; a missed
  // repaint leaves whole glyphs and boxes behind.
  if (differing <= 16) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ from a full repaint, within " << where.x() << ","
                                       << where.y() << " " << where.width() << "x" << where.height();
}

}  // namespace tellwick::editor::paint_check
