#pragma once

// The scene-number margin as one of the editor view's layers: the screen
// hands it to the view among its extra layers, with the shared data.

#include "brava_editor/views/brava_editor.h"
#include "features/editor/presentation/widgets/scene_number_gutter_overlay.h"

namespace tellwick::editor {

class SceneNumberGutterEditorLayer final : public BravaEditorLayerBuilder {
 public:
  SceneNumberGutterEditorLayer(std::shared_ptr<SceneNumberGutterData> data, GutterBrightness brightness)
      : builder_(std::move(data)), brightness_(brightness) {}
  ContentLayerPtr build(QWidget* context, const BravaEditorContext& editContext) override;

 private:
  SceneNumberGutterLayerBuilder builder_;
  GutterBrightness brightness_;
};

}  // namespace tellwick::editor
