#pragma once

namespace tellwick {

// Whether a theme is a light or a dark one; decides the defaults of the roles
// a theme leaves open and the window's brightness hint.
enum class Brightness { light, dark };

}  // namespace tellwick
