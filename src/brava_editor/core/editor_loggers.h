#pragma once

// The framework's hierarchical loggers, looked up once: "editor" (the root,
// set to WARNING by the shell), "editor.edits" (transactions, undo, redo),
// "editor.document" (commands) and "editor.ops" (editing operations).
// Build a message only after asking `isLoggable`, and log lengths in place
// of the writer's text.

#include "platform/log/logger.h"

namespace tellwick::editor {

const Logger& editorLog();
const Logger& editorEditsLog();
const Logger& editorDocumentLog();
const Logger& editorOpsLog();

}  // namespace tellwick::editor
