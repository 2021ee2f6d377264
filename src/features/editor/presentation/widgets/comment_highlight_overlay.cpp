/*
 * Paints the highlights of comments on text nodes. Boxes are worked out again at each paint from
 * the current comments, document and layout, so none can go stale; the data's change signal only
 * asks for a repaint.
 */
#include "features/editor/presentation/widgets/comment_highlight_overlay.h"

#include "brava_editor/core/document_node.h"

namespace tellwick::editor {

std::vector<HighlightFill> commentHighlightFills(const std::vector<comments::CommentEntity>& comments,
                                                 const std::optional<std::string>& activeId,
                                                 const MutableDocument& document, const DocumentLayout& layout) {
  std::vector<HighlightFill> fills;
  for (const comments::CommentEntity& comment : comments) {
    if (comment.anchorNodeId.empty()) continue;
    const QString nodeId = QString::fromStdString(comment.anchorNodeId);
    // A missing node and a node that is not text both end up null here, and the comment is
    // skipped.
    const auto node = std::dynamic_pointer_cast<const TextNode>(document.getNodeById(nodeId));
    if (!node) continue;
    const auto range = comments::commentPaintRange(comment, node->text().length());
    if (!range) continue;
    const QColor color = QColor::fromRgba(comments::commentHighlightColor(comment, activeId));
    // A range that yields three boxes adds three fills of one colour. Fills keep the order of the
    // comments.
    for (const QRectF& box :
         selectionLineBoxes(layout, nodeId, static_cast<int>(range->start), static_cast<int>(range->end))) {
      fills.push_back({box, color});
    }
  }
  return fills;
}

CommentHighlightOverlay::CommentHighlightOverlay(const MutableDocument& document,
                                                 std::shared_ptr<comments::CommentHighlightData> data)
    : document_(document), data_(std::move(data)) {
  if (data_) {
    connection_ = QObject::connect(data_.get(), &comments::CommentHighlightData::changed, [this] {
      // At least 1 by 1, so the area is not empty while the overlay has no size yet.
      repaint(QRectF(0, 0, std::max(size_.width(), 1.0), std::max(size_.height(), 1.0)));
    });
  }
}

// The data is shared and can outlive this overlay. The lambda holds a bare `this`, so without the
// disconnect a later change would call into a destroyed object.
CommentHighlightOverlay::~CommentHighlightOverlay() { QObject::disconnect(connection_); }

void CommentHighlightOverlay::paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                                                      const DocumentLayout& layout) const {
  // Null data is allowed: the constructor then connects nothing and nothing is painted.
  if (!data_ || data_->comments().empty()) return;
  paintHighlightFills(painter, exposed,
                      commentHighlightFills(data_->comments(), data_->activeCommentId(), document_, layout));
}

ContentLayerPtr CommentHighlightLayerBuilder::build(QWidget*, const BravaEditorContext& editContext) {
  // Overlays from one builder share the same comment data, so one change repaints them all.
  return std::make_shared<CommentHighlightOverlay>(editContext.document, data_);
}

}  // namespace tellwick::editor
