/*
 * Answers one shared do-nothing implementation, built on the first call.
 */
#include "brava_editor/infrastructure/haptic_feedback.h"

namespace tellwick::editor {

HapticFeedback& HapticFeedback::platform() {
  static NoHapticFeedback none;
  return none;
}

}  // namespace tellwick::editor
