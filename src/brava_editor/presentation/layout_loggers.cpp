/*
 * Hands out the two layout loggers, each looked up on the first call and kept in a static
 * reference.
 */
#include "brava_editor/presentation/layout_loggers.h"

namespace tellwick::editor {

const Logger& editorLayoutLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.layout"));
  return log;
}

const Logger& editorStyleLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.style"));
  return log;
}

}  // namespace tellwick::editor
