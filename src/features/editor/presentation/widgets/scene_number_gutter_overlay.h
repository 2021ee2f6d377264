#pragma once

// Scene numbers in the margin left of a script's scene headings. Numbers are
// placed by the heading's caret rectangle in layout coordinates, so each one
// sits beside its own heading wherever the layout put it.

#include <QColor>
#include <QFont>

#include "brava_editor/core/document.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/presentation/content_layers.h"
#include "brava_editor/views/brava_editor.h"
#include "features/editor/presentation/widgets/scene_number_gutter_data.h"

namespace tellwick::editor {

enum class GutterBrightness : std::uint8_t { light, dark };

// One number as drawn: its text and its box in layout coordinates.
struct SceneNumberPlacement {
  QString text;
  QRectF box;
  friend bool operator==(const SceneNumberPlacement&, const SceneNumberPlacement&) = default;
};

class SceneNumberGutterPainter {
 public:
  SceneNumberGutterPainter(SceneNumberGutterData::Entries entries, const MutableDocument& document,
                           GutterBrightness brightness);

  // The numbered scene headings that still have a node and a component, in
  // list order, without those that would start left of the layout's edge.
  std::vector<SceneNumberPlacement> placements(const DocumentLayout& layout) const;
  void paint(QPainter& painter, const DocumentLayout& layout) const;
  bool shouldRepaint(const SceneNumberGutterPainter& old) const;

  static QFont numberFont();
  QColor numberColor() const;

 private:
  std::optional<SceneNumberPlacement> placement(const editing::SceneEntry& entry, const DocumentLayout& layout) const;

  SceneNumberGutterData::Entries entries_;
  const MutableDocument* document_;
  GutterBrightness brightness_;
};

// A stateless overlay over the document layout; it takes no presses.
class SceneNumberGutterOverlay final : public DocumentLayoutLayer {
 public:
  SceneNumberGutterOverlay(const MutableDocument& document, std::shared_ptr<SceneNumberGutterData> data);
  ~SceneNumberGutterOverlay() override;

  void setBrightness(GutterBrightness brightness);
  // None while the data is off or empty (the layer then draws nothing).
  const std::optional<SceneNumberGutterPainter>& painter() const { return painter_; }

 protected:
  void paintWithDocumentLayout(QPainter& painter, const QRectF& exposed, const DocumentLayout& layout) const override;

 private:
  void rebuild();

  const MutableDocument& document_;
  std::shared_ptr<SceneNumberGutterData> data_;
  int listener_ = -1;
  GutterBrightness brightness_ = GutterBrightness::light;
  std::optional<SceneNumberGutterPainter> painter_;
};

// What the editor view adds to its overlays.
class SceneNumberGutterLayerBuilder final : public BravaEditorLayerBuilder {
 public:
  explicit SceneNumberGutterLayerBuilder(std::shared_ptr<SceneNumberGutterData> data) : data_(std::move(data)) {}
  ContentLayerPtr build(QWidget* context, const BravaEditorContext& editContext) override;

 private:
  std::shared_ptr<SceneNumberGutterData> data_;
};

}  // namespace tellwick::editor
