/*
 * Turns the ranges held in ReadAloudHighlightData into coloured boxes and paints them as a
 * document layer. A change to the ranges sends a signal, and the overlay answers by asking for a
 * repaint. Painting then works the boxes out again from the current document and layout, so no
 * position is kept from one paint to the next.
 */
#include "features/read_aloud/presentation/read_aloud_highlight.h"

#include <algorithm>

#include "brava_editor/core/document_node.h"

namespace tellwick::read_aloud {

void ReadAloudHighlightData::setRanges(std::vector<NodeTextRange> ranges) {
  // Equal ranges send no signal, so repeated reports of the same sentence cost no repaint.
  if (ranges == ranges_) return;
  ranges_ = std::move(ranges);
  emit changed();
}

std::vector<editor::HighlightFill> readAloudHighlightFills(const std::vector<NodeTextRange>& ranges,
                                                           const MutableDocument& document,
                                                           const editor::DocumentLayout& layout, const QColor& color) {
  std::vector<editor::HighlightFill> fills;
  for (const NodeTextRange& range : ranges) {
    const auto node = std::dynamic_pointer_cast<const editor::TextNode>(document.getNodeById(range.nodeId));
    if (!node) continue;
    // Edits since the start may have shortened the node.
    const int length = node->text().length();
    // A range 10..20 in a node now 15 long paints 10..15; in one 8 long both ends become 8 and it
    // is dropped.
    const int start = std::clamp(range.start, 0, length);
    const int end = std::clamp(range.end, 0, length);
    if (end <= start) continue;
    for (const QRectF& box : editor::selectionLineBoxes(layout, range.nodeId, start, end)) fills.push_back({box, color});
  }
  return fills;
}

namespace {

class ReadAloudHighlightOverlay final : public editor::DocumentLayoutLayer {
 public:
  ReadAloudHighlightOverlay(const MutableDocument& document, std::shared_ptr<ReadAloudHighlightData> data,
                            QColor color)
      : document_(document), data_(std::move(data)), color_(color) {
    // The data is shared and may outlive this overlay, and the lambda holds a bare this, so the
    // destructor has to disconnect.
    connection_ = QObject::connect(data_.get(), &ReadAloudHighlightData::changed, [this] {
      repaint(QRectF(0, 0, std::max(size_.width(), 1.0), std::max(size_.height(), 1.0)));
    });
  }
  ~ReadAloudHighlightOverlay() override { QObject::disconnect(connection_); }

 protected:
  void paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                               const editor::DocumentLayout& layout) const override {
    if (data_->ranges().empty()) return;
    editor::paintHighlightFills(painter, exposed, readAloudHighlightFills(data_->ranges(), document_, layout, color_));
  }

 private:
  // Held by reference, so the document must outlive the overlay.
  const MutableDocument& document_;
  std::shared_ptr<ReadAloudHighlightData> data_;
  QColor color_;
  QMetaObject::Connection connection_;
};

}  // namespace

editor::ContentLayerPtr ReadAloudHighlightLayerBuilder::build(QWidget*, const editor::BravaEditorContext& editContext) {
  return std::make_shared<ReadAloudHighlightOverlay>(editContext.document, data_, color_);
}

}  // namespace tellwick::read_aloud
