#pragma once

// Animates a change of look: the window's current picture is laid over it,
// the change is made underneath, and the picture fades out.

#include <functional>

class QWidget;

namespace tellwick::app {

// Runs `change` at once in every case; animates only a visible window and a
// positive duration.
void crossFade(QWidget* window, int durationMs, const std::function<void()>& change);

}  // namespace tellwick::app
