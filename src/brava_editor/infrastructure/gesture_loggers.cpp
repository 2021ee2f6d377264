#include "brava_editor/infrastructure/gesture_loggers.h"

namespace tellwick::editor {

const Logger& editorGesturesLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.gestures"));
  return log;
}

}  // namespace tellwick::editor
