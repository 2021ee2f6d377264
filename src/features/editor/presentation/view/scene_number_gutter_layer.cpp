/*
 * Builds the layer through the wrapped gutter builder, then sets the brightness if the result is a
 * SceneNumberGutterOverlay.
 */
#include "features/editor/presentation/view/scene_number_gutter_layer.h"

namespace tellwick::editor {

ContentLayerPtr SceneNumberGutterEditorLayer::build(QWidget* context, const BravaEditorContext& editContext) {
  auto layer = builder_.build(context, editContext);
  if (auto* overlay = dynamic_cast<SceneNumberGutterOverlay*>(layer.get())) overlay->setBrightness(brightness_);
  return layer;
}

}  // namespace tellwick::editor
