#pragma once

// The shell's and the binder's name for the window's one modal layer.

#include "core/widgets/modal_layer.h"

namespace tellwick::projects {

class ModalOverlay : public ModalLayer {
 public:
  using ModalLayer::ModalLayer;
};

}  // namespace tellwick::projects
