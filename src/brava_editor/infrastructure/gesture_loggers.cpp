/*
 * Hands out two gesture loggers, the editor's and the reader's, each looked up on first use and
 * kept.
 */
#include "brava_editor/infrastructure/gesture_loggers.h"

namespace tellwick::editor {

const Logger& editorGesturesLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.gestures"));
  return log;
}

const Logger& readerGesturesLog() {
  static const Logger& log = Logger::get(QStringLiteral("reader.gestures"));
  return log;
}

}  // namespace tellwick::editor
