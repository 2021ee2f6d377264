#pragma once

// Developer mode: while it is on, the settings screen shows its developer
// block and the about dialog. The start-up reads TELLWICK_DEV_MODE=1 once and
// makes the cubit with it; nothing in the application turns it on later.

#include "platform/state/cubit.h"

namespace tellwick::settings {

class DevModeCubit : public Cubit<bool> {
 public:
  explicit DevModeCubit(bool enabled = false) : Cubit(enabled) {}

 protected:
  // For tests that need the developer block.
  void set(bool enabled) { emitState(enabled); }
};

}  // namespace tellwick::settings
