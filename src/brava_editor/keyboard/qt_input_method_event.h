#pragma once

// Reads a QInputMethodEvent into the toolkit-free form the IME bridge
// turns into deltas (default_editor/document_ime/qt_input_method_deltas.h).

#include "brava_editor/default_editor/document_ime/qt_input_method_deltas.h"

class QInputMethodEvent;

namespace tellwick::editor {

InputMethodEventData readInputMethodEvent(const QInputMethodEvent& event);

}  // namespace tellwick::editor
