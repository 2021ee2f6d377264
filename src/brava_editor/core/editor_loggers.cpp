/*
 * Each accessor looks up its channel by name on the first call and keeps the reference in a
 * function-local static, so later calls skip the lookup and first use is thread-safe.
 */
#include "brava_editor/core/editor_loggers.h"

namespace tellwick::editor {

const Logger& editorLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor"));
  return log;
}

const Logger& editorEditsLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.edits"));
  return log;
}

const Logger& editorDocumentLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.document"));
  return log;
}

const Logger& editorOpsLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.ops"));
  return log;
}

}  // namespace tellwick::editor
