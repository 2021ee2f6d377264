#include "brava_editor/keyboard/qt_input_method_event.h"

#include <QInputMethodEvent>
#include <QTextCharFormat>

namespace tellwick::editor {

namespace {

// Input methods mark the clause they convert with colours (IBus, XIM's
// reverse and highlight), a weight or an underline heavier than the plain
// one the rest of the preedit has.
bool setsApart(const QVariant& value) {
  const QTextCharFormat format = value.value<QTextFormat>().toCharFormat();
  if (format.hasProperty(QTextFormat::BackgroundBrush) || format.hasProperty(QTextFormat::ForegroundBrush)) return true;
  if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() > QFont::Normal) return true;
  const QTextCharFormat::UnderlineStyle underline = format.underlineStyle();
  return underline != QTextCharFormat::NoUnderline && underline != QTextCharFormat::SingleUnderline;
}

}  // namespace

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
      case QInputMethodEvent::TextFormat: data.formats.push_back({a.start, a.length, setsApart(a.value)}); break;
      default: break;
    }
  }
  data.formats = QtInputMethodDeltas::clampedFormats(data);
  return data;
}

}  // namespace tellwick::editor
