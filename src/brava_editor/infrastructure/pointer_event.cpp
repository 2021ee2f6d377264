/*
 * Turns Qt touch and mouse events into the recognizers' pointer events. A touch event can yield
 * several, one per finger with news, while a mouse event yields one or none. Neither function
 * keeps state between calls: the kind comes from the event or from the point's own state, and
 * positions and time are carried over.
 */
#include "brava_editor/infrastructure/pointer_event.h"

#include <QInputDevice>
#include <QMouseEvent>
#include <QTouchEvent>

namespace tellwick::editor {

std::vector<PointerEvent> pointerEventsFromTouch(const QTouchEvent& event) {
  std::vector<PointerEvent> events;
  if (!event.device() || event.device()->type() != QInputDevice::DeviceType::TouchScreen) return events;
  // A cancelled sequence is over for every finger, so each point becomes a cancel whatever its own
  // state, even one that lay still.
  const bool cancelled = event.type() == QEvent::TouchCancel;
  for (const QEventPoint& point : event.points()) {
    PointerEvent out;
    out.pointer = point.id();
    out.device = PointerDeviceKind::touch;
    out.position = point.position();
    out.globalPosition = point.globalPosition();
    out.timeStampMs = static_cast<qint64>(point.timestamp());
    if (cancelled) {
      out.kind = PointerEventKind::cancel;
    } else {
      switch (point.state()) {
        case QEventPoint::Pressed:
          out.kind = PointerEventKind::down;
          break;
        case QEventPoint::Updated:
          out.kind = PointerEventKind::move;
          break;
        case QEventPoint::Released:
          out.kind = PointerEventKind::up;
          break;
        default:
          continue;  // a finger that did not move tells nothing new
      }
    }
    events.push_back(out);
  }
  return events;
}

std::optional<PointerEvent> pointerEventFromMouse(const QMouseEvent& event) {
  PointerEvent out;
  out.pointer = 0;
  out.device = PointerDeviceKind::mouse;
  out.position = event.position();
  out.globalPosition = event.globalPosition();
  out.timeStampMs = static_cast<qint64>(event.timestamp());
  switch (event.type()) {
    case QEvent::MouseButtonPress:
      out.kind = PointerEventKind::down;
      out.buttons = event.buttons();
      break;
    case QEvent::MouseMove:
      out.kind = PointerEventKind::move;
      out.buttons = event.buttons();
      break;
    case QEvent::MouseButtonRelease:
      out.kind = PointerEventKind::up;
      // Qt leaves the released button out of buttons(), so it is added back: lifting left while
      // right is held gives both, not right alone.
      out.buttons = event.buttons() | event.button();
      break;
    // Double-clicks land here too, so the second press of a double-click gives no down.
    default:
      return std::nullopt;
  }
  return out;
}

}  // namespace tellwick::editor
