#pragma once

// The light impact that accompanies a selection change made by a drag.
// Linux has no haptics interface, so the desktop's does nothing; tests hand
// in one that records the calls.

namespace tellwick::editor {

class HapticFeedback {
 public:
  virtual ~HapticFeedback() = default;
  virtual void lightImpact() = 0;
  // The desktop's: no motor to drive.
  static HapticFeedback& platform();
};

class NoHapticFeedback final : public HapticFeedback {
 public:
  void lightImpact() override {}
};

}  // namespace tellwick::editor
