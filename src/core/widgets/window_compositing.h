#pragma once

// Whether pop-up windows can have see-through (rounded) corners: under X11
// only while a compositing manager runs; without one, the see-through parts
// of a top-level window show black, so pop-ups draw square corners then.
// Other platforms always compose.

namespace tellwick {

bool windowCompositing();

}  // namespace tellwick
