#pragma once

#include "platform/log/logger.h"

namespace tellwick::editor {

// The editor's touch gestures and touch controls.
const Logger& editorGesturesLog();

}  // namespace tellwick::editor
