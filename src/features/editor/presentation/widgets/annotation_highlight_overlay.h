#pragma once

// Colour annotations painted over the text: each annotated range in its
// palette colour at a quarter strength, one box across its lines. The layer
// takes no presses. It keeps which nodes hold annotations by node object
// (nodes are replaced, never changed), so a paint after a keystroke reads the
// spans of the one node replaced, not of the whole book; told of the
// document's changes, it looks again only at the nodes they name (the whole
// list after a node is put in or taken out), once, not at each of the several
// paints a keystroke makes.

#include <memory>
#include <vector>

#include "brava_editor/core/document.h"
#include "brava_editor/presentation/content_layers.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/presentation/highlight_fills.h"

namespace tellwick::editor {

// The annotation fills in document order, overlapping groups each with its own.
std::vector<HighlightFill> annotationHighlightFills(const MutableDocument& document, const DocumentLayout& layout);
// The same over the given text nodes only.
std::vector<HighlightFill> annotationHighlightFills(const std::vector<NodePtr>& nodes, const DocumentLayout& layout);

class AnnotationHighlightOverlay final : public DocumentLayoutLayer {
 public:
  // With `shared` (the same document, kept alive here) the layer hears of
  // the document's changes; without, it looks over the node list at each paint.
  explicit AnnotationHighlightOverlay(const MutableDocument& document,
                                      std::shared_ptr<MutableDocument> shared = nullptr);
  ~AnnotationHighlightOverlay() override;
  AnnotationHighlightOverlay(const AnnotationHighlightOverlay&) = delete;
  AnnotationHighlightOverlay& operator=(const AnnotationHighlightOverlay&) = delete;

 protected:
  void paintWithDocumentLayout(QPainter& painter, const QRectF& exposed, const DocumentLayout& layout) const override;

 private:
  // The document's nodes as last seen, each with whether it holds annotations;
  // a node list of another length is read again whole.
  struct SeenNode {
    NodePtr node;
    bool annotated = false;
  };
  const std::vector<NodePtr>& annotatedNodes() const;

  const MutableDocument& document_;
  std::shared_ptr<MutableDocument> listened_;
  int listener_ = 0;
  mutable std::vector<SeenNode> seen_;
  mutable std::vector<NodePtr> annotated_;
  // What the document told of since the last look: the nodes it named, or
  // that the whole list is to be looked over.
  mutable std::vector<QString> changed_;
  mutable bool stale_ = true;
};

// What the editor view adds to its overlays, after the comment highlights.
class AnnotationHighlightLayerBuilder final : public BravaEditorLayerBuilder {
 public:
  ContentLayerPtr build(QWidget* context, const BravaEditorContext& editContext) override;
};

}  // namespace tellwick::editor
