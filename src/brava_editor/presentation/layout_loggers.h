#pragma once

// "editor.layout" (the presenter) and "editor.style" (the style phases),
// children of "editor". Per-node lines are built only after one
// `isLoggable` check per run.

#include "platform/log/logger.h"

namespace tellwick::editor {

const Logger& editorLayoutLog();
const Logger& editorStyleLog();

}  // namespace tellwick::editor
