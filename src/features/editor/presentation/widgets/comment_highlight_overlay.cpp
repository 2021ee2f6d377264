#include "features/editor/presentation/widgets/comment_highlight_overlay.h"

#include "brava_editor/core/document_node.h"

#include <cmath>

namespace tellwick::editor {

namespace {

// One box per line the range covers, so a comment over a wrapped line lights
// only its own words. Line tops only grow along the text, so each line's end
// is found by halving.
std::vector<QRectF> commentLineBoxes(const DocumentLayout& layout, const QString& nodeId, int start, int end) {
  const auto charTop = [&](int offset) -> std::optional<double> {
    const auto box = layout.getRectForSelection(DocumentPosition::text(nodeId, offset),
                                                DocumentPosition::text(nodeId, offset + 1));
    return box ? std::optional(box->top()) : std::nullopt;
  };
  std::vector<QRectF> boxes;
  int from = start;
  while (from < end) {
    const std::optional<double> top = charTop(from);
    if (!top) break;
    int low = from + 1;
    int high = end;
    while (low < high) {
      const int mid = (low + high + 1) / 2;
      const std::optional<double> at = charTop(mid - 1);
      if (at && std::abs(*at - *top) < 0.5) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    const auto box = layout.getRectForSelection(DocumentPosition::text(nodeId, from), DocumentPosition::text(nodeId, low));
    if (box && box->width() > 0 && box->height() > 0) boxes.push_back(*box);
    from = low;
  }
  return boxes;
}

}  // namespace

std::vector<HighlightFill> commentHighlightFills(const std::vector<comments::CommentEntity>& comments,
                                                 const std::optional<std::string>& activeId,
                                                 const MutableDocument& document, const DocumentLayout& layout) {
  std::vector<HighlightFill> fills;
  for (const comments::CommentEntity& comment : comments) {
    if (comment.anchorNodeId.empty()) continue;
    const QString nodeId = QString::fromStdString(comment.anchorNodeId);
    const auto node = std::dynamic_pointer_cast<const TextNode>(document.getNodeById(nodeId));
    if (!node) continue;
    const auto range = comments::commentPaintRange(comment, node->text().length());
    if (!range) continue;
    const QColor color = QColor::fromRgba(comments::commentHighlightColor(comment, activeId));
    for (const QRectF& box :
         commentLineBoxes(layout, nodeId, static_cast<int>(range->start), static_cast<int>(range->end))) {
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
      repaint(QRectF(0, 0, std::max(size_.width(), 1.0), std::max(size_.height(), 1.0)));
    });
  }
}

CommentHighlightOverlay::~CommentHighlightOverlay() { QObject::disconnect(connection_); }

void CommentHighlightOverlay::paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                                                      const DocumentLayout& layout) const {
  if (!data_ || data_->comments().empty()) return;
  paintHighlightFills(painter, exposed,
                      commentHighlightFills(data_->comments(), data_->activeCommentId(), document_, layout));
}

ContentLayerPtr CommentHighlightLayerBuilder::build(QWidget*, const BravaEditorContext& editContext) {
  return std::make_shared<CommentHighlightOverlay>(editContext.document, data_);
}

}  // namespace tellwick::editor
