#pragma once

// Colour annotations painted over the text: each annotated range in its
// palette colour at a quarter strength, one box across its lines. The layer
// walks the text nodes on every paint and takes no presses.

#include <vector>

#include "brava_editor/core/document.h"
#include "brava_editor/presentation/content_layers.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/presentation/highlight_fills.h"

namespace tellwick::editor {

// The annotation fills in document order, overlapping groups each with its own.
std::vector<HighlightFill> annotationHighlightFills(const MutableDocument& document, const DocumentLayout& layout);

class AnnotationHighlightOverlay final : public DocumentLayoutLayer {
 public:
  explicit AnnotationHighlightOverlay(const MutableDocument& document) : document_(document) {}

 protected:
  void paintWithDocumentLayout(QPainter& painter, const QRectF& exposed, const DocumentLayout& layout) const override;

 private:
  const MutableDocument& document_;
};

// What the editor view adds to its overlays, after the comment highlights.
class AnnotationHighlightLayerBuilder final : public BravaEditorLayerBuilder {
 public:
  ContentLayerPtr build(QWidget* context, const BravaEditorContext& editContext) override;
};

}  // namespace tellwick::editor
