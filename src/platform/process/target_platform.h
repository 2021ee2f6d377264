#pragma once

// The platform a look or a key binding is meant for. The theme carries one,
// so a view can take another platform's look than the running one (tests).

#include <QtGlobal>

namespace tellwick {

// "linux" is a compiler macro, hence linuxOS.
enum class TargetPlatform { android, fuchsia, iOS, linuxOS, macOS, windows };

// The platform of this build.
constexpr TargetPlatform currentPlatform() {
#ifdef Q_OS_WIN
  return TargetPlatform::windows;
#else
  return TargetPlatform::linuxOS;
#endif
}

}  // namespace tellwick
