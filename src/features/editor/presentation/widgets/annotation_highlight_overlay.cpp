/*
 * Finds the text ranges that carry annotations and paints a translucent box behind each, in the
 * annotation's colour. At each paint the overlay first brings its list of annotated nodes up to
 * date, then asks the layout for the boxes of those nodes only. A document listener records which
 * nodes changed or marks the list stale, and the next paint uses that record up. The layer builder
 * looks up the shared document that makes this listening possible.
 */
#include "features/editor/presentation/widgets/annotation_highlight_overlay.h"

#include <algorithm>

#include "brava_editor/core/document_node.h"
#include "brava_editor/core/edit_event.h"
#include "brava_editor/core/editor.h"
#include "features/annotations/domain/annotation_attribution.h"

namespace tellwick::editor {

namespace {

bool isAnnotation(const TextAttribution& a) { return annotations::asAnnotation(a) != nullptr; }

bool holdsAnnotations(const NodePtr& node) {
  const auto* text = dynamic_cast<const TextNode*>(node.get());
  // An empty text must leave here, because the inclusive range below would end at -1.
  if (!text || text->text().length() <= 0) return false;
  return !text->text().getAttributionSpansInRange(isAnnotation, CharRange{0, text->text().length() - 1}).empty();
}

}  // namespace

std::vector<HighlightFill> annotationHighlightFills(const MutableDocument& document, const DocumentLayout& layout) {
  return annotationHighlightFills(document.nodes(), layout);
}

std::vector<HighlightFill> annotationHighlightFills(const std::vector<NodePtr>& nodes, const DocumentLayout& layout) {
  std::vector<HighlightFill> fills;
  for (const NodePtr& node : nodes) {
    const auto text = std::dynamic_pointer_cast<const TextNode>(node);
    if (!text) continue;
    const int length = text->text().length();
    if (length <= 0) continue;
    const auto spans = text->text().getAttributionSpansInRange(isAnnotation, CharRange{0, length - 1});
    // A node the layout has no component for cannot give a box, so it is passed over.
    if (spans.empty() || !layout.getComponentByNodeId(text->id())) continue;
    for (const SpanRun& span : spans) {
      const auto* annotation = annotations::asAnnotation(*span.attribution);
      const int start = std::clamp(span.start, 0, length);
      const int end = std::clamp(span.end, 0, length);
      if (end < start) continue;
      // Span ends are inclusive while a selection ends after its last character: a span 3 to 5
      // selects from 3 to 6. In a text of length 10, an end clamped to 10 stays at 10.
      const int last = end + 1 > length ? end : end + 1;
      const std::optional<QRectF> box = layout.getRectForSelection(DocumentPosition::text(text->id(), start),
                                                                   DocumentPosition::text(text->id(), last));
      if (!box || box->width() <= 0 || box->height() <= 0) continue;
      QColor color = QColor::fromRgba(annotations::annotationColorArgb(annotation->colorKey()));
      color.setAlphaF(0.25F);
      fills.push_back({*box, color});
    }
  }
  return fills;
}

// Listens only when `shared` is the very document being painted; otherwise listened_ stays null
// and each paint walks the node list.
AnnotationHighlightOverlay::AnnotationHighlightOverlay(const MutableDocument& document,
                                                       std::shared_ptr<MutableDocument> shared)
    : document_(document), listened_(shared.get() == &document ? std::move(shared) : nullptr) {
  if (!listened_) return;
  listener_ = listened_->addListener([this](const DocumentChangeLog& log) {
    // A keystroke names the one node it replaced; anything else (a node put
    // in or taken out, an undo's empty log) has the whole list looked over.
    if (stale_) return;
    if (log.changes.empty()) stale_ = true;
    for (const auto& edit : log.changes) {
      // A null edit, or one that is no NodeChangeEvent, counts as a change to the whole list.
      const auto* change = edit ? dynamic_cast<const NodeChangeEvent*>(edit->change().get()) : nullptr;
      if (!change) stale_ = true;
      if (stale_) break;
      changed_.push_back(change->nodeId());
    }
    // Once stale, the named nodes no longer matter, as the full pass visits every node.
    if (stale_) changed_.clear();
  });
}

// The callback captures this object, so it must be removed before the object goes.
AnnotationHighlightOverlay::~AnnotationHighlightOverlay() {
  if (listened_) listened_->removeListener(listener_);
}

const std::vector<NodePtr>& AnnotationHighlightOverlay::annotatedNodes() const {
  const std::vector<NodePtr>& nodes = document_.nodes();
  // The short path needs seen_ to line up with the node list index by index. stale_ starts true,
  // so the first call takes the full pass.
  if (listened_ && !stale_ && seen_.size() == nodes.size()) {
    // Only the named nodes: the list is gathered again only when one of them
    // held or holds annotations.
    bool annotatedChanged = false;
    bool lost = false;
    for (const QString& id : changed_) {
      const int index = document_.getNodeIndexById(id);
      // A named node that is no longer found breaks that match, so the full pass below takes over.
      if (index < 0) {
        lost = true;
        break;
      }
      SeenNode& seen = seen_[static_cast<std::size_t>(index)];
      const NodePtr& node = nodes[static_cast<std::size_t>(index)];
      // The same object means the same content. This also covers a node named twice, since the
      // second time it is already recorded.
      if (seen.node == node) continue;
      const bool held = seen.annotated;
      seen = {node, holdsAnnotations(node)};
      // The earlier state counts too: a node that lost its annotations must leave the list, and
      // one that kept them must be replaced by its new object.
      annotatedChanged = annotatedChanged || held || seen.annotated;
    }
    changed_.clear();
    if (!lost) {
      if (annotatedChanged) {
        annotated_.clear();
        for (const SeenNode& seen : seen_) {
          if (seen.annotated) annotated_.push_back(seen.node);
        }
      }
      return annotated_;
    }
  }
  stale_ = false;
  changed_.clear();
  // A new length shifts the indexes, so all entries are emptied and read again. At the same
  // length, entries whose node object is unchanged keep their result.
  if (seen_.size() != nodes.size()) seen_.assign(nodes.size(), SeenNode{});
  annotated_.clear();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SeenNode& seen = seen_[i];
    if (seen.node != nodes[i]) seen = {nodes[i], holdsAnnotations(nodes[i])};
    if (seen.annotated) annotated_.push_back(seen.node);
  }
  return annotated_;
}

void AnnotationHighlightOverlay::paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                                                         const DocumentLayout& layout) const {
  const std::vector<NodePtr>& annotated = annotatedNodes();
  if (annotated.empty()) return;
  paintHighlightFills(painter, exposed, annotationHighlightFills(annotated, layout));
}

ContentLayerPtr AnnotationHighlightLayerBuilder::build(QWidget*, const BravaEditorContext& editContext) {
  // The editor's own hold on the document keeps it alive while the layer listens.
  std::shared_ptr<MutableDocument> shared;
  // Finds the shared pointer to this document by address. If no entry matches, it stays null and
  // the overlay works without listening.
  for (const auto& [key, editable] : editContext.editor.context().entries()) {
    if (editable.get() == &editContext.document) shared = std::dynamic_pointer_cast<MutableDocument>(editable);
  }
  return std::make_shared<AnnotationHighlightOverlay>(editContext.document, std::move(shared));
}

}  // namespace tellwick::editor
