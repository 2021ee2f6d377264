#pragma once

// Developer mode: while it is on, the settings screen shows its developer
// block and the about dialog. It starts off, and nothing in the application
// turns it on.

#include "platform/state/cubit.h"

namespace tellwick::settings {

class DevModeCubit : public Cubit<bool> {
 public:
  DevModeCubit() : Cubit(false) {}

 protected:
  // For tests that need the developer block.
  void set(bool enabled) { emitState(enabled); }
};

}  // namespace tellwick::settings
