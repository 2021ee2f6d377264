#include "brava_editor/keyboard/qt_input_method_event.h"

#include <QInputMethodEvent>

namespace tellwick::editor {

InputMethodEventData readInputMethodEvent(const QInputMethodEvent& event) {
  InputMethodEventData data;
  data.commitString = event.commitString();
  data.preeditString = event.preeditString();
  data.replacementStart = event.replacementStart();
  data.replacementLength = event.replacementLength();
  for (const QInputMethodEvent::Attribute& a : event.attributes()) {
    switch (a.type) {
      case QInputMethodEvent::Cursor: data.cursor = a.start; break;
      case QInputMethodEvent::Selection: data.selection = std::pair(a.start, a.length); break;
      case QInputMethodEvent::TextFormat: data.formats.push_back({a.start, a.length}); break;
      default: break;
    }
  }
  data.formats = QtInputMethodDeltas::clampedFormats(data);
  return data;
}

}  // namespace tellwick::editor
