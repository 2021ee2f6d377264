#pragma once

// The one input of the touch recognizers: a pointer's down, move, up or
// cancel, whatever device it comes from. Touchscreen events and, for the
// mouse's own slop, mouse events are turned into it here.

#include <QPointF>
#include <QtGlobal>
#include <optional>
#include <vector>

class QMouseEvent;
class QTouchEvent;

namespace tellwick::editor {

enum class PointerDeviceKind { mouse, touch };
enum class PointerEventKind { down, move, up, cancel };

struct PointerEvent {
  int pointer = 0;
  PointerEventKind kind = PointerEventKind::down;
  PointerDeviceKind device = PointerDeviceKind::touch;
  // In the receiving widget's coordinates, and on the screen.
  QPointF position;
  QPointF globalPosition;
  qint64 timeStampMs = 0;
  // A touch counts as the primary button.
  Qt::MouseButtons buttons = Qt::LeftButton;
};

// The changed points of a touchscreen's event, in the event's order; none
// for another device (a touchpad's touches stay mouse events).
std::vector<PointerEvent> pointerEventsFromTouch(const QTouchEvent& event);
// Presses, moves and releases; none for other mouse events.
std::optional<PointerEvent> pointerEventFromMouse(const QMouseEvent& event);

}  // namespace tellwick::editor
