#pragma once

#include "platform/log/logger.h"

namespace tellwick::editor {

// The editor's touch gestures and touch controls.
const Logger& editorGesturesLog();
// The reader's touch gestures and touch controls.
const Logger& readerGesturesLog();

}  // namespace tellwick::editor
